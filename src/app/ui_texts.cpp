/*
 * Defines each user-interface text as a function with a function-local static, converted by Gbk
 * once on its first call and returned by reference after that.
 */
#include "app/ui_texts.h"

#include "text/encoding.h"

namespace quorvel::ui {

// Function-local statics are initialised on first use, thread-safely since C++11, so any thread
// may ask for a text at any time.
#define QUORVEL_UI_TEXT(name, utf8)     \
  const Text& name() {                  \
    static const Text text = Gbk(utf8); \
    return text;                        \
  }

QUORVEL_UI_TEXT(CurrentVersionPrefix, "当前版本：")
QUORVEL_UI_TEXT(SaveSucceeded, "保存成功！")
QUORVEL_UI_TEXT(SaveFailed, "保存失败！")
QUORVEL_UI_TEXT(Fetching, "数据获取中，请稍等..")
QUORVEL_UI_TEXT(SubmittingDaily, "当前正在提交百度熊掌天级连接，采集数据中，请稍等。。。")
QUORVEL_UI_TEXT(SubmittingWeekly, "当前正在提交百度熊掌周级连接，采集数据中，请稍等。。。")
QUORVEL_UI_TEXT(SubmittingWebmaster, "当前正在提交百度站长工具连接提交，采集数据中，请稍等。。。")
QUORVEL_UI_TEXT(SubmitDone, "提交完成")
QUORVEL_UI_TEXT(SettingsUnreadable, "无法读取 info.ini，设置未载入；保存时原文件将改名保留")
QUORVEL_UI_TEXT(SettingsNotUnderstood, "info.ini 中找不到设置，未载入；保存时原文件将改名保留")
QUORVEL_UI_TEXT(SettingsReadAsUtf8, "info.ini 为 UTF-8 编码，已按 UTF-8 读取；保存时将写为 GBK")
QUORVEL_UI_TEXT(SettingsUtf8Lossy,
                "info.ini 为 UTF-8 编码，GBK 没有的字符已换成“?”；保存时原文件将改名保留")
QUORVEL_UI_TEXT(FetchFailedPrefix, "采集网址获取失败：")
QUORVEL_UI_TEXT(RuleRejected, "采集网址规则有误，无法使用")
QUORVEL_UI_TEXT(RuleStopped, "采集网址规则运行过久已停止，只提交已找到的连接")
QUORVEL_UI_TEXT(ReplyCutMarker, "……（回复超过 1 MB，其余未显示）")

#undef QUORVEL_UI_TEXT

}  // namespace quorvel::ui
