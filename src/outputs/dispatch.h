// Routes one detected change or removal to the outputs switched on for it.
#pragma once

#include "host/host_api.h"
#include "outputs/output_table.h"

// Runs on the queue's worker thread. Texts may be null or empty: they then
// show as the translated "<empty>". Only with `isMain` are popup, sound and
// speech considered, behind the suppression gate. False when the change
// reached no output because the host had no memory for its variable list;
// each output's own failures do not count.
bool dispatchChange(int typeIndex, bool hadStoredCopy, bool isChange, ContactHandle contact, const char16_t* oldText,
                    const char16_t* newText, bool isMain);

// What features beyond the outputs do with a report, installed by the
// plug-in at modules-loaded before the queue starts (null: nothing). Both
// run on the worker thread.
//  - the observer sees every report once, before any output, whatever the
//    outputs do with it (`outputs` holds no bits then);
//  - the noisy path is handed every notification that passed the suppression
//    gate, with its noisy outputs (`outputs`): it raises them now (through
//    produceOutputs), holds them to raise or tell later, or holds them for
//    good. Without one they are raised at once.
typedef void (*ReportObserver)(const Notification& report);
typedef void (*NoisyPath)(const Notification& notification);
void setReportObserver(ReportObserver observer);
void setNoisyPath(NoisyPath path);
