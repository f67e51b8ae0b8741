// What each kind of descriptor row does with its control on an options page:
// fill it when the page opens, write the setting from it on Apply, give back
// what it holds when the page goes. Win32 only (options_controls_win32.cpp).
// Each is called with the page window, and only when the page has the row's
// control.
#pragma once

#include "options/options_table.h"

typedef void (*OptionPageStep)(void* page, const BoundOption& option);
struct OptionsControlPageSteps {
    int32_t kind;
    OptionPageStep fill;     // the control from the setting, when the page opens
    OptionPageStep apply;    // the setting from the control, on Apply
    OptionPageStep release;  // what the control holds for the page, on WM_DESTROY; null: nothing
};
// The page steps of a kind; null for a number that is no kind.
const OptionsControlPageSteps* OptionsControlPageStepsOf(int32_t kind);

void FillCheckBox(void* page, const BoundOption& option);
void ApplyCheckBox(void* page, const BoundOption& option);
void FillSpin(void* page, const BoundOption& option);
void ApplySpin(void* page, const BoundOption& option);
void FillColourPicker(void* page, const BoundOption& option);
void ApplyColourPicker(void* page, const BoundOption& option);
void FillRadioButton(void* page, const BoundOption& option);
void ApplyRadioButton(void* page, const BoundOption& option);
void FillComboIndex(void* page, const BoundOption& option);
void ApplyComboIndex(void* page, const BoundOption& option);
void FillProtocolList(void* page, const BoundOption& option);
void ApplyProtocolList(void* page, const BoundOption& option);
void ReleaseProtocolList(void* page, const BoundOption& option);
void FillTextBox(void* page, const BoundOption& option);
void FillComboText(void* page, const BoundOption& option);
void ApplyText(void* page, const BoundOption& option);  // text boxes and drop-downs by text
void FillComboData(void* page, const BoundOption& option);
void ApplyComboData(void* page, const BoundOption& option);
void FillPathBox(void* page, const BoundOption& option);
void ApplyPathBox(void* page, const BoundOption& option);
// A check box standing for one bit of a double word that several rows share:
// Apply sets or clears that bit of the stored value and keeps the others.
void FillCheckBit(void* page, const BoundOption& option);
void ApplyCheckBit(void* page, const BoundOption& option);
