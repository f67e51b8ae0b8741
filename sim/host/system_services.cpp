// The host's own services: interfaces, translation, threads, sounds, icons,
// options pages and the windows other plug-ins may open.
#include "host/companion_api.h"
#include "host/host_names.h"
#include "host/memory.h"
#include "host/sim_host.h"
#include "text_convert.h"

#include <cstring>

namespace {

// Common answer of the three interface services. The caller sets cbSize beforehand, and only an
// exact match lets `fill` write the table; a null pointer or another size returns 1 with the
// caller's memory untouched.
template <typename Interface>
intptr_t fillInterface(LParam lParam, int size, void (*fill)(Interface&))
{
    auto* out = reinterpret_cast<Interface*>(lParam);
    if (!out || out->cbSize != size) return 1;
    fill(*out);
    return 0;
}

// Null turns into an empty string here, since std::string cannot be built from a null pointer. The
// bytes are passed on without conversion.
std::string narrowArgument(LParam lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    return text ? text : "";
}

}  // namespace

// The handlers outlive this call, so those that need the host capture its pointer by value. What
// they answer is the contract with the plug-in, and it differs by service: 0 means success for
// interfaces, sounds and option pages, while a thread start answers 1.
void installSystemServices(SimHost& host)
{
    SimHost* h = &host;
    ServiceRegistry& s = host.services;
    // The sizes are literals, not sizeof, so the cbSize accepted here and in the next two services
    // is the same whatever the build's pointer width.
    s.create(hostnames::GET_MMI, [](WParam, LParam l) { return fillInterface<MemoryManagerInterface>(l, 60, simmemory::fillMemoryManager); });
    s.create(hostnames::GET_LI, [](WParam, LParam l) { return fillInterface<ListInterface>(l, 40, simmemory::fillListInterface); });
    s.create(hostnames::GET_UTFI, [](WParam, LParam l) { return fillInterface<UtfInterface>(l, 28, simmemory::fillUtfInterface); });

    s.create(hostnames::LANG_TRANSLATE_STRING, [h](WParam w, LParam l) -> intptr_t {
        // The flag decides how the second argument is read and also which kind of pointer comes
        // back as the integer, so the caller must cast the answer to the same character type it
        // passed.
        if (w & TRANSLATE_WIDE)
            return reinterpret_cast<intptr_t>(h->translation.translate(reinterpret_cast<const char16_t*>(l)));
        return reinterpret_cast<intptr_t>(h->translation.translate(reinterpret_cast<const char*>(l)));
    });
    installWindowServices(host);  // "LangPack/TranslateDialog" among them: it works on windows
    s.create(hostnames::OPT_ADD_PAGE, [h](WParam w, LParam l) -> intptr_t {
        return h->addOptionsPage(w, reinterpret_cast<const OptionsPageRecord*>(l));
    });

    s.create(hostnames::THREAD_FORK, [h](WParam w, LParam l) -> intptr_t {
        auto fn = reinterpret_cast<ThreadFn>(w);
        if (!fn) return 0;
        // The host keeps the thread, so joinThreads() can wait for it. The caller gets only 1 for
        // started, or 0 for a null function, and no handle.
        h->startThread(fn, reinterpret_cast<void*>(l));
        return 1;
    });

    s.create(hostnames::SOUND_ADD, [h](WParam, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<const SoundRecord*>(l);
        // The size must equal this build's SoundRecord. A null or mismatched record answers 1 and
        // is not recorded.
        if (!record || record->cbSize != static_cast<int>(sizeof(SoundRecord))) return 1;
        // A null default file is written as "none", which keeps it apart from an empty file name;
        // the other three texts show null as empty.
        h->record("sound-register", {{"name", narrowArgument(reinterpret_cast<LParam>(record->name))},
                                     {"description", narrowArgument(reinterpret_cast<LParam>(record->description))},
                                     {"section", narrowArgument(reinterpret_cast<LParam>(record->section))},
                                     {"file", record->defaultFile ? record->defaultFile : "none"}});
        return 0;
    });
    s.create(hostnames::SOUND_PLAY, [h](WParam, LParam l) -> intptr_t {
        // Nothing is played: the transcript entry is the whole effect.
        h->record("sound-played", {{"name", narrowArgument(l)}});
        return 0;
    });
    s.create(hostnames::ICON_RELEASE, [](WParam, LParam) -> intptr_t { return 0; });
    s.create(hostnames::HISTORY_SHOW, [h](WParam w, LParam) -> intptr_t {
        // No window opens. The entry notes whether the call came on the thread that raised the
        // modules-loaded event, so a call made from a worker shows up as "other".
        h->record("history-window", {{"contact", h->nameOf(reinterpret_cast<ContactHandle>(w))},
                                    {"thread", h->onMainThread() ? "main" : "other"}});
        return 0;
    });
    s.create(hostnames::MESSAGE_SEND_COMMAND, [h](WParam w, LParam) -> intptr_t {
        h->record("message-window", {{"contact", h->nameOf(reinterpret_cast<ContactHandle>(w))},
                                    {"thread", h->onMainThread() ? "main" : "other"}});
        return 0;
    });
}
