// A settings file's value that cannot be used, in the words of the front ends that read the file
// (English, or Chinese through the command line's translations).
#pragma once

#include <QString>

#include "core/settings.h"

namespace qinglan {

// kMembers: the member's language, through the command line's translations; kEnglish: as the window
// has always printed them on stderr.
enum class SettingLanguage { kMembers, kEnglish };

// What the key takes, the reason inside the warning: "a port is a number from 1 to 65535".
[[nodiscard]] QString SettingProblemWords(SettingProblem problem,
                                          SettingLanguage language = SettingLanguage::kMembers);

// "FILE: KEY=VALUE cannot be used (WHY); the default stays: FALLBACK" (or "it stays unset"); a hidden
// value shows as "(hidden)".
[[nodiscard]] QString SettingWarningWords(const SettingWarning& warning,
                                          SettingLanguage language = SettingLanguage::kMembers);

}  // namespace qinglan
