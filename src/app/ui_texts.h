#pragma once
// The user-interface texts the logic writes, as CP936 bytes.
#include "text/text.h"

namespace quorvel::ui {

const Text& CurrentVersionPrefix();  // "当前版本："
const Text& SaveSucceeded();         // "保存成功！"
const Text& SaveFailed();            // "保存失败！"
const Text& Fetching();              // "数据获取中，请稍等.."
const Text& SubmittingDaily();
const Text& SubmittingWeekly();
const Text& SubmittingWebmaster();
const Text& SubmitDone();  // "提交完成"
// The settings file exists but could not be read; it is kept and moved aside at the next save.
const Text& SettingsUnreadable();
// The settings file holds text in which no setting is found; kept and moved aside at the next save.
const Text& SettingsNotUnderstood();
// The settings file was saved as UTF-8 (an editor's choice); it was read so and is saved as GBK.
const Text& SettingsReadAsUtf8();
// As SettingsReadAsUtf8, but characters GBK lacks became "?"; the original is kept at the save.
const Text& SettingsUtf8Lossy();
// A run that collected nothing because the page could not be fetched: followed by the status.
const Text& FetchFailedPrefix();
const Text& RuleRejected();    // the collection rule is not a valid regular expression
const Text& RuleStopped();     // the rule took too long; the links found so far are submitted
const Text& ReplyCutMarker();  // appended to a reply cut at the log's limit

}  // namespace quorvel::ui
