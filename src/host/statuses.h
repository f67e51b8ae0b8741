// The host's statuses: the numbers its protocols report and the English
// names its status descriptions ("CList/GetStatusModeDescription") give
// them. The plug-in and the simulated host both take them from here.
#pragma once

// 40071 is offline and every larger number an online state, compared as
// signed numbers; smaller ones are the host's connecting states.
constexpr int STATUS_OFFLINE = 40071;
constexpr int STATUS_ONLINE = 40072;
constexpr int STATUS_AWAY = 40073;
constexpr int STATUS_DO_NOT_DISTURB = 40074;
constexpr int STATUS_NOT_AVAILABLE = 40075;
constexpr int STATUS_OCCUPIED = 40076;
constexpr int STATUS_FREE_FOR_CHAT = 40077;
constexpr int STATUS_INVISIBLE = 40078;
constexpr int STATUS_ON_THE_PHONE = 40079;
constexpr int STATUS_OUT_TO_LUNCH = 40080;

struct HostStatus {
    int status;
    const char* name;  // untranslated, as the host describes it
};
inline constexpr HostStatus hostStatuses[] = {
    {STATUS_OFFLINE, "Offline"},
    {STATUS_ONLINE, "Online"},
    {STATUS_AWAY, "Away"},
    {STATUS_DO_NOT_DISTURB, "DND"},
    {STATUS_NOT_AVAILABLE, "NA"},
    {STATUS_OCCUPIED, "Occupied"},
    {STATUS_FREE_FOR_CHAT, "Free for chat"},
    {STATUS_INVISIBLE, "Invisible"},
    {STATUS_ON_THE_PHONE, "On the phone"},
    {STATUS_OUT_TO_LUNCH, "Out to lunch"},
};

// The host's name of a status; null for a number that is none of them.
constexpr const char* hostStatusName(int status)
{
    for (const HostStatus& s : hostStatuses)
        if (s.status == status) return s.name;
    return nullptr;
}
