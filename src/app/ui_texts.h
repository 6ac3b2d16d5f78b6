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

}  // namespace quorvel::ui
