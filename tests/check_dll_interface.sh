#!/bin/sh
# Reads the built DLL's tables and fails when an export is missing or extra,
# or when it imports anything but Windows system DLLs (the C++ runtime must
# be linked in, so that nothing has to sit beside the DLL).
set -u
dll=$1
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
command -v "$objdump" >/dev/null 2>&1 || { echo "no $objdump"; exit 77; }
dump=$("$objdump" -p "$dll") || exit 1

exports=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
wanted=$(printf '%s\n' Load MirandaPluginInfo MirandaPluginInfoEx MirandaPluginInterfaces Unload | sort)
status=0
if [ "$exports" != "$wanted" ]; then
    echo "exports differ from the five entry points:"
    printf 'found:\n%s\n' "$exports"
    status=1
fi

# System DLLs a plug-in may import; anything else would have to be shipped.
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|shlwapi|ole32|oleaut32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|ntdll|uxtheme|version|winmm)\.dll$'
for dll_name in $(printf '%s\n' "$dump" | sed -n 's/^\tDLL Name: //p'); do
    lower=$(printf '%s' "$dll_name" | tr 'A-Z' 'a-z')
    if ! printf '%s\n' "$lower" | grep -Eq "$allowed"; then
        echo "imports a non-system DLL: $dll_name"
        status=1
    fi
done
[ $status -eq 0 ] && echo "exports and imports are as expected"
exit $status
