// The per-user folders of the program, after the XDG base-directory rules, found in one place.
#pragma once

#include <QString>

namespace qinglan {

// $XDG_DATA_HOME/qinglan, else ~/.local/share/qinglan. Not created here.
QString DataFolder();
// $XDG_CONFIG_HOME/qinglan, else ~/.config/qinglan. Not created here.
QString ConfigFolder();

// The base folders themselves: $XDG_CONFIG_HOME, else ~/.config; $XDG_DATA_HOME, else
// ~/.local/share.
QString ConfigHome();
QString DataHome();

}  // namespace qinglan
