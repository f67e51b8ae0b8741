// The host's colour picker "ColourPicker": a small child control that holds
// one colour, set and read by message, and shows it as a filled rectangle.
// The real picker opens a colour dialog on a click; this one does not, so
// that no modal window can stop a test.
#include "host/win32_window_classes.h"

namespace {

constexpr int COLOUR_SLOT = 0;  // the window's extra bytes hold the colour

// A frame, then the colour inside it; a disabled picker shows grey.
void paintPicker(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    FrameRect(dc, &client, GetSysColorBrush(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    InflateRect(&client, -1, -1);
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    InflateRect(&client, -1, -1);
    COLORREF colour = IsWindowEnabled(window) ? static_cast<COLORREF>(GetWindowLongPtrW(window, COLOUR_SLOT))
                                              : GetSysColor(COLOR_3DFACE);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

LRESULT CALLBACK colourPickerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: SetWindowLongPtrW(window, COLOUR_SLOT, 0); return 0;
    case COLOUR_PICKER_SET:
        SetWindowLongPtrW(window, COLOUR_SLOT, static_cast<LONG_PTR>(static_cast<COLORREF>(lParam)));
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case COLOUR_PICKER_GET: return static_cast<LRESULT>(static_cast<COLORREF>(GetWindowLongPtrW(window, COLOUR_SLOT)));
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paintPicker(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintPicker(window, reinterpret_cast<HDC>(wParam)); return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void registerColourPickerClass()
{
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = colourPickerProc;
    type.cbWndExtra = sizeof(LONG_PTR);
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
    type.lpszClassName = COLOUR_PICKER_CLASS;
    RegisterClassExW(&type);
}
