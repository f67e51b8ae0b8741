// Native build: no windows exist, so of the host's window services only the
// dialog translation is offered, and there is nothing for it to translate.
#include "host/host_names.h"
#include "host/sim_host.h"

void installWindowServices(SimHost& host)
{
    host.services.create(hostnames::LANG_TRANSLATE_DIALOG, [](WParam, LParam) -> intptr_t { return 0; });
}
