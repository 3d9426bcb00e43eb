// The one-click task runner: walks the three catalogues for the ticked boxes.
#pragma once

#include <string_view>

#include "core/controls.h"
#include "core/services.h"
#include "core/session.h"
#include "tasks/catalogue.h"

namespace qinglan {

// Handler of the click on 任务完成: the three catalogues in turn, the button disabled meanwhile.
void RunAllTasks(Controls& controls, Session& session, const Services& services);

void RunNewMemberTasks(Controls& controls, Session& session, const Services& services);
void RunDailyTasks(Controls& controls, Session& session, const Services& services);
void RunSpecialTasks(Controls& controls, Session& session, const Services& services);

// Sends one step with the session's cookies, deals with its reply, then pauses. A parsed reply sets
// item_id (before the pause) and is returned; other replies give the empty text. item_id is what a
// body that carries an id sends.
Text RunTaskStep(Controls& controls, Session& session, const Services& services, const TaskStep& step,
                 Text& item_id);

// Handler of the press on 说明: the notes box.
void ShowTaskNotes(Controls& controls);

// The data-pid value in the block between the last two comment inputs of a zone page; empty when
// the page has fewer than two or the block has none.
Text ExtractItemId(std::string_view page);

}  // namespace qinglan
