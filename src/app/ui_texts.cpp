#include "app/ui_texts.h"

#include "text/encoding.h"

namespace quorvel::ui {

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

#undef QUORVEL_UI_TEXT

}  // namespace quorvel::ui
