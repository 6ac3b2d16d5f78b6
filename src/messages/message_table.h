/*
 * Holds each user-facing message of quorvel-push as an English and Chinese pair in one constant
 * array, grouped by topic under comments. "{}" marks the places where arguments go. Nothing in
 * this file chooses a language or looks an entry up; the table is data only. Some texts come in
 * two entries, one with a trailing detail and one without, for example "the API told no quota" and
 * "the API told no quota: {}".
 */
#pragma once
// The catalogue of quorvel-push's messages: {English, Chinese}. messages.h says how to add one.
#include <string_view>

namespace quorvel::cli {

// One entry in the catalogue: the same message in two languages, each a string_view of a string
// literal. The views therefore point at static storage, and entries need no allocation or cleanup.
struct Message {
  // The English text. For example, "{} wants a whole number from {} to {}, not \"{}\"" takes four
  // arguments: the option, the lowest value, the highest value and the text given. A written "\n"
  // splits an entry into lines, as in the exit-code notes and the key-file printout.
  std::string_view en;
  // The Chinese text, with full-width punctuation. Long texts are adjacent literals that the
  // compiler joins, so a break between source lines adds nothing to the message; only a written
  // "\n" does. The braces may stand in a different place in the sentence, as in "; {} on {}"
  // beside "；{}（{}）".
  std::string_view zh;
};

// The size is deduced from the initialiser, so the array's length is the number of entries. Being
// inline constexpr, it is a single array across translation units and is usable in constant
// expressions. Entries that differ only in a trailing detail or a word are separate entries, so
// changing one text leaves its neighbours alone.
inline constexpr Message kMessages[] = {
    // The command line and its help.
    {"{} wants a whole number from {} to {}, not \"{}\"",
     "{} 需要 {} 到 {} 之间的整数，而不是“{}”"},
    {"--deadline wants a duration such as 90s, 30m or 2h (at most 7 days), not \"{}\"",
     "--deadline 需要一个时长，例如 90s、30m 或 2h（最多 7 天），而不是“{}”"},
    {"unknown option \"{}\" for {}", "选项“{}”不适用于 {}"},
    {"unexpected argument \"{}\" for {}", "参数“{}”对 {} 是多余的"},
    {"unknown option \"{}\"", "不认识的选项“{}”"},
    {"unexpected argument \"{}\"", "多余的参数“{}”"},
    {"{} needs a value", "{} 后面需要一个值"},
    {"{} takes no value", "{} 不带值"},
    {"--per-link and --batch exclude each other", "--per-link 和 --batch 不能同时使用"},
    {"Try \"quorvel-push --help\".", "运行“quorvel-push --help”查看用法。"},
    {"Settings", "设置"},
    {"IndexNow (Bing, Yandex, Seznam, Naver and others)",
     "IndexNow（必应、Yandex、Seznam、Naver 等）"},
    {"Sources (any number; each --sitemap and --links may be repeated)",
     "链接来源（可以有多个；--sitemap 和 --links 都可以重复）"},
    {"Submission", "提交"},
    {"History", "历史记录"},
    {"Output", "输出"},
    {"Usage: ", "用法："},
    {"[options]", "[选项]"},
    {"Collects links (from a page and a rule, sitemaps and feeds, or files of links) and submits "
     "them to Baidu's link-submission API (also its daily type), IndexNow, Google's Indexing API, "
     "Bing's URL Submission API and Shenma's link push. Without a source option it collects the "
     "page of info.ini with its rule and domain, as the window does, and posts to its "
     "webmaster-tools API address. Each engine gets the same links and has its own outcomes, "
     "history and summary.",
     "收集链接（来自列表页和采集规则、网站地图和订阅源，或链接文件），提交给百度的链接提交接口"
     "（也包括快速收录）、IndexNow、谷歌的 Indexing API、必应的 URL 提交接口和神马的链接推送。"
     "不给任何来源选项时，它像窗口一样按 info.ini 里的采集页、规则和主域名收集，并提交到其中的"
     "站长工具接口地址。每个搜索引擎收到同样的链接，各有自己的结果、历史记录和汇总。"},
    {"Exit codes", "退出码"},
    {"some were refused or failed, a source could not be read, or the deadline left links not "
     "sent, or the engine is paused after an earlier run met only \"too many requests\" or server "
     "errors",
     "有链接被拒绝或失败、有来源读不了、到了截止时间还有链接没发，或之前的运行只遇到“请求太多”或"
     "服务器错误，搜索引擎正在暂停期"},
    {"bad usage, settings or database", "用法、设置或数据库有误"},
    {"ended by SIGTERM or the console closing", "被 SIGTERM 结束或控制台被关闭"},
    {"Before 130 or 143, the requests on their way get 3 seconds to finish and are recorded; "
     "those still running then are cut off (not_sent, reason timeout). A second signal ends the "
     "program at once.\n"
     "With several engines, the highest code of any of them.\n"
     "Messages are in Chinese when LC_ALL, LC_MESSAGES or LANG (the first one set) starts with "
     "\"zh\" (on Windows: when the user's display language is Chinese).",
     "以 130 或 143 结束之前，已经发出的请求有 3 秒钟完成并记录结果；到时还没完成的被中断（记为 "
     "not_sent，原因 timeout）。再收到一次信号则立即退出。\n"
     "有多个搜索引擎时，取其中最大的退出码。\n"
     "LC_ALL、LC_MESSAGES、LANG 中第一个有值的以“zh”开头时显示中文（Windows 上：用户的显示语言是"
     "中文时）。"},
    {"Makes a new random IndexNow key (32 hex digits) and prints it with the name and content of "
     "the key file. Serve that file at the root of every site whose links you submit, then run "
     "quorvel-push with --indexnow-key KEY or QUORVEL_INDEXNOW_KEY=KEY.",
     "生成一个新的随机 IndexNow 密钥（32 位十六进制数），并显示密钥文件的文件名和内容。把这个文件"
     "放到每个要提交链接的网站的根目录，然后用 --indexnow-key KEY 或 QUORVEL_INDEXNOW_KEY=KEY 运行 "
     "quorvel-push。"},
    {"Lists every attempt in the history database: local time with its offset from UTC, outcome "
     "(a failure's reason in brackets), HTTP status, engine (\"baidu\", \"baidu-daily\", "
     "\"indexnow\", \"google\", \"bing\", \"shenma\"), API site, link and the API's message. "
     "Control characters in links and messages are shown as \\xNN.",
     "列出历史数据库里的每一次提交：本地时间及其与 UTC 的时差、结果（失败时方括号里是原因）、HTTP "
     "状态码、搜索引擎（\"baidu\"、\"baidu-daily\"、\"indexnow\"、\"google\"、\"bing\"、"
     "\"shenma\"）、接口站点、链接和接口返回的消息。链接和消息中的控制字符显示为 \\xNN。"},
    {"Failure reasons", "失败原因"},
    {"host not found", "找不到主机"},
    {"refused or unreachable", "连接被拒绝或不可达"},
    {"no answer in time", "超时"},
    {"not trusted, expired or for another name", "证书不受信任、已过期或不是这个主机名的"},
    {"another handshake failure", "其他加密握手失败"},
    {"the connection dropped", "连接被断开"},
    {"the engine redirected the submission away", "搜索引擎把提交重定向到了别处"},
    {"a status or reply the engine does not document", "搜索引擎文档里没有的状态或回复"},
    {"a reply over 1 MiB that could not be read", "回复超过 1 MiB，无法读取"},
    {"the proxy did not carry the request", "代理没有转发请求"},
    {"({} to {})", "（{} 到 {}）"},
    {"({} to {}, default {})", "（{} 到 {}，默认 {}）"},
    {"info.ini to read (default: the one beside this program)",
     "要读取的 info.ini（默认：程序旁边的那个）"},
    {"submission address with its token (default: $QUORVEL_API, else the webmaster-tools "
     "address of info.ini); the environment keeps the token out of process lists and shell "
     "history; \"none\": send to the other engines only",
     "带 token 的提交接口地址（默认：$QUORVEL_API，否则用 info.ini 里的站长工具地址）；用环境变量"
     "可以让 token 不出现在进程列表和命令历史里；\"none\"：只提交给其他搜索引擎"},
    {"extra request header line for the API (repeatable)", "给接口的附加请求头（可重复）"},
    {"time-out of each wait for a server, in seconds {}; a request also ends once less than 1 KiB "
     "moves in that time, or ten times that after it began",
     "每次等待服务器的超时秒数{}；在这段时间内传输不到 1 "
     "KiB，或从开始起已过这个时间的十倍，请求也会结束"},
    {"for every request of the run, also trust the certificates in this PEM file (for tests "
     "and benchmarks against an https server of one's own)",
     "本次运行的每个请求都另外信任这个 PEM 文件里的证书（用于针对自己的 https 服务器的测试和性能"
     "测量）"},
    {"send to IndexNow with this key (default: $QUORVEL_INDEXNOW_KEY); the site serves it as "
     "KEY.txt at its root (\"quorvel-push indexnow-key\" makes one)",
     "用这个密钥提交给 IndexNow（默认：$QUORVEL_INDEXNOW_KEY）；网站在根目录以 KEY.txt 提供它"
     "（\"quorvel-push indexnow-key\" 可以生成一个）"},
    {"where the key file is, when not at the root; before the first request for a host its key "
     "file is fetched, and nothing goes for that host unless it answers with the key as its "
     "first line",
     "密钥文件不在根目录时，它的地址；给一个主机发第一个请求之前先取它的密钥文件，文件第一行不是"
     "这个密钥就不给这个主机发送任何链接"},
    {"default https://api.indexnow.org/indexnow", "默认 https://api.indexnow.org/indexnow"},
    {"Google Indexing API", "谷歌 Indexing API"},
    {"send to Google with this service account's JSON key (default: $QUORVEL_GOOGLE_KEY); the "
     "account must be an owner of the site in Search Console",
     "用这个服务账号的 JSON 密钥文件提交给谷歌（默认：$QUORVEL_GOOGLE_KEY）；这个账号必须是网站在 "
     "Search Console 里的所有者"},
    {"default https://indexing.googleapis.com", "默认 https://indexing.googleapis.com"},
    {"default https://searchconsole.googleapis.com", "默认 https://searchconsole.googleapis.com"},
    {"the Search Console property Google is asked about for the index state of links: a "
     "URL-prefix property such as https://example.com/ (with its slash) or a domain property "
     "such as sc-domain:example.com (default: per host, the URL-prefix property, then the domain "
     "property)",
     "向谷歌查询链接的索引状态时使用的 Search Console 资源：网址前缀资源，如 "
     "https://example.com/（带末尾的斜杠），或网域资源，如 sc-domain:example.com（默认按主机先试"
     "网址前缀资源，再试网域资源）"},
    {"Bing URL Submission API", "必应 URL 提交接口"},
    {"send to Bing with this Bing Webmaster Tools API key (default: $QUORVEL_BING_KEY); each "
     "site's remaining daily quota is asked first and is the most sent to it",
     "用这个必应网站管理员工具的 API 密钥提交给必应（默认：$QUORVEL_BING_KEY）；先查询每个网站当天"
     "剩余的配额，最多发送这么多"},
    {"default https://ssl.bing.com/webmaster/api.svc/json",
     "默认 https://ssl.bing.com/webmaster/api.svc/json"},
    {"a page whose links the rule picks (default: info.ini's collection URL)",
     "用采集规则从中找链接的页面（默认：info.ini 的采集地址）"},
    {"the rule; its first group is the address (default: info.ini's)",
     "采集规则；第一个分组就是地址（默认：info.ini 里的）"},
    {"put before every captured address (default: info.ini's main domain)",
     "加在每个采集到的地址前面（默认：info.ini 的主域名）"},
    {"a sitemap, sitemap index, .xml.gz, RSS or Atom feed (a URL or a file)",
     "网站地图、网站地图索引、.xml.gz、RSS 或 Atom 订阅源（网址或文件）"},
    {"a file of links, one per line (\"-\": standard input; \"#\" starts a comment)",
     "链接文件，每行一个（\"-\"：标准输入；\"#\" 开头的是注释）"},
    {"one request per link to the API, the window's very request (default)",
     "每个链接一次请求，和窗口发出的请求完全一样（默认）"},
    {"up to N links per request to the API, one per line {}; Google takes up to min(N, 100) "
     "links per batch request; IndexNow always takes up to 10,000 links of one host per "
     "request, Bing 500 of one site",
     "每次请求最多 N 个链接，每行一个{}；谷歌每次批量请求最多 min(N, 100) 个链接；IndexNow 总是"
     "每次请求最多发同一主机的 10,000 个链接，必应最多发同一网站的 500 个"},
    {"tries again up to N times {} after a 5xx, 429 or no reply, with backoff or the wait the "
     "reply's Retry-After asks for, at most 5 minutes",
     "遇到 5xx、429 或没有回应时最多重试 N 次{}，等待时间逐次加倍，或按回应的 Retry-After 等待，"
     "最多 5 分钟"},
    {"keep up to N connections open and reuse them; per link, N requests go at once, batches "
     "one at a time {}",
     "最多保持 N 个连接并重复使用；逐个链接提交时同时发出 N 个请求，批量提交时一次一批{}"},
    {"start no request after this long, e.g. 90s, 30m, 2h; what is left is not_sent and the "
     "run ends with code 1",
     "过了这么久就不再发出新请求，例如 90s、30m、2h；剩下的记为 not_sent，退出码为 1"},
    {"only ask how much of today's quota is left (spends none), of Baidu and of Bing (for the "
     "site of --domain, --page or info.ini)",
     "只查询今天还剩多少配额（不消耗配额），查百度和必应的（必应查 --domain、--page 或 info.ini "
     "里的网站）"},
    {"list what would be sent, in order, with each link's date and why it stands there; send "
     "nothing",
     "按发送顺序列出将要发送的链接、每个链接的日期和排在那里的原因，但不发送"},
    {"the history database (default: quorvel-history.db beside info.ini where it can be "
     "written, else in ~/.local/state/quorvel)",
     "历史数据库（默认：info.ini 旁边的 quorvel-history.db，那里不能写入时放在 "
     "~/.local/state/quorvel）"},
    {"send even the links accepted recently, and to an engine an earlier run found over quota "
     "or failing",
     "最近接受过的链接也照样发送，之前的运行发现配额用完或一直失败的搜索引擎也照样发送"},
    {"write the history as CSV with a header line (time, site, link, http_status, outcome, "
     "message, engine, reason)",
     "以带标题行的 CSV 输出历史记录（time, site, link, http_status, outcome, message, engine, "
     "reason）"},
    {"send every request of the run through this proxy (http://, https://, socks5:// or "
     "socks5h://HOST:PORT; direct: none at all); ENGINE=URL (repeatable) sets one engine's, "
     "e.g. google=http://127.0.0.1:7890 baidu=direct; without it, https_proxy, http_proxy, "
     "all_proxy and no_proxy apply as curl reads them",
     "本次运行的每个请求都经过这个代理（http://、https://、socks5:// 或 socks5h://主机:端口；"
     "direct 表示不用代理）；写成 搜索引擎=地址（可重复）只对这个搜索引擎生效，例如 "
     "google=http://127.0.0.1:7890 baidu=direct；不给时按 curl 的方式使用 https_proxy、"
     "http_proxy、all_proxy 和 no_proxy"},
    {"newest (default): first the links an engine never accepted, newest date first (undated "
     "ones after the dated), then the pages changed since accepted, then re-sends, longest ago "
     "accepted first; source: in the order the sources give them",
     "newest（默认）：先发搜索引擎从未接受过的链接，日期新的在前（没有日期的排在有日期的后面），"
     "然后是接受之后更新过的页面，最后是重新提交，接受得最早的在前；source：按来源给出的顺序"},
    {"at most N links {} per engine in this run; the rest come first next run; ENGINE=N "
     "(repeatable) for one engine",
     "本次每个搜索引擎最多发送 N 个链接{}；剩下的下次运行最先发送；写成 搜索引擎=N（可重复）"
     "只对这个搜索引擎生效"},
    {"Order and budget", "发送顺序和数量"},
    {", {} not sent", "，{} 个没有发送"},
    // Why a request failed, said with its host.
    {"host not found: {}", "找不到主机：{}"},
    {"could not connect to {} (refused or unreachable)", "连接不上 {}（被拒绝或不可达）"},
    {"{} did not answer in time", "{} 没有及时回应"},
    {"the certificate of {} is not trusted (unknown issuer, expired or another name)",
     "{} 的证书不受信任（签发者未知、已过期或不是这个主机名的）"},
    {"the secure connection to {} failed", "与 {} 的加密连接失败"},
    {"the connection to {} was dropped", "与 {} 的连接被断开"},
    {"{} redirected the submission ({}); it was not followed, and no reply was believed",
     "{} 把提交重定向了（{}）；没有跟随，也没有采信任何回复"},
    {"the reply of {} was larger than 1 MiB and cut; what was kept is no reply",
     "{} 的回复超过 1 MiB 被截断；保留的部分不是完整的回复"},
    {"the proxy did not carry the request to {}", "代理没有把请求转发到 {}"},
    {"{} answered what the engine does not document", "{} 的回复不在搜索引擎文档说明的范围内"},
    {"the request to {} failed", "发往 {} 的请求失败"},
    {"unreadable reply", "无法读取的回复"},
    {"unreadable reply from {}", "{} 的回复无法读取"},
    // IndexNow's key file.
    {"answered HTTP {}", "返回了 HTTP {}"},
    {"holds no key (its first line is empty)", "里没有密钥（第一行是空的）"},
    {"holds \"{}\" instead of the key", "里是“{}”而不是密钥"},
    {"the key file {}: {}", "密钥文件 {}：{}"},
    {"the key file {} {}; nothing was sent for {}", "密钥文件 {} {}；没有给 {} 发送任何链接"},
    // The send order and what is remembered of engines between runs.
    {"new", "新链接"},
    {"new, undated", "新链接，没有日期"},
    {"changed since acceptance on {}", "{} 接受之后有更新"},
    {"re-send, accepted {}", "重新提交，{} 接受过"},
    {"skipped, accepted {}", "跳过，{} 接受过"},
    {"undated", "没有日期"},
    {"left for the next run (--max {})", "留到下次运行（--max {}）"},
    {"the day's quota was used up by an earlier run; nothing is sent before {} (--force "
     "sends anyway)",
     "之前的运行已用完当天的配额；{} 之前不再发送（--force 照样发送）"},
    {"the last run met only \"too many requests\" or server errors; nothing is sent "
     "before {} (--force sends anyway)",
     "上次运行只遇到“请求太多”或服务器错误；{} 之前不再发送（--force 照样发送）"},
    {"--order wants newest or source, not \"{}\"", "--order 需要 newest 或 source，而不是“{}”"},
    {"one JSON object per link and a summary object on standard output",
     "在标准输出上每个链接一个 JSON 对象，最后一个汇总对象"},
    {"this text", "显示本说明"},
    {"the version", "显示版本"},

    // The report command: its options, its help, the page and the CSV files.
    {"report needs --html FILE, --csv DIR or both",
     "report 需要 --html FILE 或 --csv DIR，也可以两个都给"},
    {"write the report as one HTML page with its charts, which loads nothing from elsewhere",
     "把报告写成一个带图表的 HTML 页面，它不从别处加载任何东西"},
    {"write days.csv, coverage.csv, stale.csv and runs.csv into this folder (made when missing)",
     "把 days.csv、coverage.csv、stale.csv 和 runs.csv 写进这个文件夹（不存在时创建）"},
    {"the last N days {}, today included", "最近 N 天{}，包括今天"},
    {"Makes a report of the history for the site's owner: per site and engine, the links sent, "
     "accepted, refused and failed (by reason) on each of the last days, the quota left as the "
     "engine last told it that day, how many pages the engines said are indexed, the pages "
     "accepted more than {} days ago and still not indexed, and how each command last ended. "
     "Days are the machine's local days. The HTML page draws charts of the figures and holds "
     "them in tables too; the CSV files are for spreadsheets and scripts.",
     "为网站主生成一份历史记录报告：按站点和搜索引擎列出最近每天发送、被接受、被拒绝和失败（按原因"
     "）"
     "的链接数，搜索引擎当天最后告知的剩余配额，搜索引擎说已收录的页面数，接受超过 {} 天仍未收录的"
     "页面，以及每个命令最近一次的结束情况。日期按本机的时区计算。HTML 页面把这些数字画成图表，"
     "同时也列在表格里；CSV 文件供电子表格和脚本使用。"},
    {"cannot write {}", "无法写入 {}"},
    {"cannot make the folder {}: {}", "无法创建文件夹 {}：{}"},
    {"wrote {}", "已写入 {}"},
    {"Site report of quorvel-push", "quorvel-push 网站报告"},
    {"The last {} days, {} to {}, in the machine's local time (UTC{}).",
     "最近 {} 天，{} 至 {}，按本机时间（UTC{}）。"},
    {"Made {}.", "生成于 {}。"},
    {"The history holds nothing to report.", "历史记录里还没有可以报告的内容。"},
    {"Summary", "概览"},
    {"Charts", "图表"},
    {"Links sent, accepted, refused and failed are of the period; the quota left is the last the "
     "engine told in it; the index figures are each page's latest answer.",
     "发送、被接受、被拒绝和失败的链接数都是这段时间内的；剩余配额是搜索引擎在这段时间里最后一次"
     "告知的；收录数字按每个页面最近一次的答复计算。"},
    {"Site", "站点"},
    {"Engine", "搜索引擎"},
    {"Day", "日期"},
    {"sent", "已发送"},
    {"failed: {}", "失败：{}"},
    {"indexed", "已收录"},
    {"not indexed", "未收录"},
    {"not indexed after {} days", "{} 天后仍未收录"},
    {"Last run", "最近一次运行"},
    {"Exit code", "退出码"},
    {"Links per day", "每天的链接"},
    {"Links per day: accepted, refused and failed", "每天的链接：已接受、被拒绝和失败"},
    {"No link was sent in the period.", "这段时间内没有发送链接。"},
    {"Days without a link sent or a quota told are left out of the table.",
     "没有发送链接、也没有告知配额的日子不列在表里。"},
    {"Index coverage", "收录情况"},
    {"No index answer of this engine is kept.", "没有保存这个搜索引擎的收录答复。"},
    {"{} indexed of {} pages the engine answered about",
     "已收录 {} 个，搜索引擎答复过的页面共 {} 个"},
    {"Accepted more than {} days ago and still not indexed", "接受已超过 {} 天仍未收录"},
    {"None.", "没有。"},
    {"Link", "链接"},
    {"Accepted on", "接受日期"},
    {"State", "状态"},
    {"Coverage", "覆盖状态"},
    {"Last runs", "最近的运行"},
    {"Command", "命令"},
    {"No run end is kept.", "没有保存运行结束的记录。"},

    // Settings, history and IndexNow keys.
    {"cannot read the settings file {}", "无法读取设置文件 {}"},
    {"the settings file {} is larger than 1 MiB", "设置文件 {} 超过 1 MiB"},
    {"--indexnow-key-location and --indexnow-endpoint need an IndexNow key: give "
     "--indexnow-key or set QUORVEL_INDEXNOW_KEY",
     "--indexnow-key-location 和 --indexnow-endpoint 需要 IndexNow 密钥：请给出 "
     "--indexnow-key 或设置 QUORVEL_INDEXNOW_KEY"},
    {"the IndexNow key of {} must be 8 to 128 characters of a-z, A-Z, 0-9 and \"-\" "
     "(\"quorvel-push indexnow-key\" makes one)",
     "{} 给出的 IndexNow 密钥必须是 8 到 128 个 a-z、A-Z、0-9 或“-”字符"
     "（“quorvel-push indexnow-key”可以生成一个）"},
    {"no random source to make a key from", "没有可用来生成密钥的随机数来源"},
    {"key:       {}\n"
     "key file:  {}\n"
     "content:   {}\n"
     "Serve the key file at the root of every site you submit (https://<host>/{}),\n"
     "then run quorvel-push with --indexnow-key {} or QUORVEL_INDEXNOW_KEY={}.\n",
     "密钥：     {}\n"
     "密钥文件： {}\n"
     "文件内容： {}\n"
     "请把密钥文件放到每个要提交的网站的根目录（https://<主机>/{}），\n"
     "然后用 --indexnow-key {} 或 QUORVEL_INDEXNOW_KEY={} 运行 quorvel-push。\n"},
    {" (another file: --db PATH)", "（换一个文件：--db PATH）"},
    {"nothing to collect: give --page, --sitemap or --links, or set the collection URL in the "
     "window (info.ini {})",
     "没有可收集的来源：请给出 --page、--sitemap 或 --links，或在窗口里设置采集地址"
     "（info.ini {}）"},
    {"no API address: give {}, set {}, or set the webmaster-tools address in the window; or give "
     "{}",
     "没有接口地址：请给出 {}、设置 {}，或在窗口里设置站长工具地址；或者给出 {}"},
    {"{}, {}", "{}、{}"},
    {"{} or {}", "{} 或 {}"},
    {"Baidu link submission", "百度链接提交"},
    // Google's and Bing's replies.
    {" (add the service account {} as an owner of the site in Search Console)",
     "（请在 Search Console 里把服务账号 {} 添加为网站的所有者）"},
    {"the token request could not be signed", "无法为令牌请求签名"},
    {"token request: {}", "令牌请求：{}"},
    {"the token endpoint refused the service account: HTTP {}",
     "令牌接口拒绝了这个服务账号：HTTP {}"},
    {"the token endpoint refused the service account: HTTP {}: {}",
     "令牌接口拒绝了这个服务账号：HTTP {}：{}"},
    {"the day's quota is used up ({})", "当天的配额已用完（{}）"},
    {"the API key is not valid ({})", "API 密钥无效（{}）"},
    {"the site is not verified in Bing Webmaster Tools for this key ({})",
     "这个网站没有在这个密钥的必应网站管理员工具里验证（{}）"},
    {"not valid ({})", "无效（{}）"},
    {"the quota reply tells no DailyQuota", "配额回复里没有 DailyQuota"},
    {"no site to ask Bing about: give --domain with the site's address",
     "没有可以向必应查询的网站：请用 --domain 给出网站地址"},
    {"the day's quota for {} is used up", "{} 当天的配额已用完"},
    {"beyond the day's quota for {}", "超出了 {} 当天的配额"},
    {"no http or https address", "不是 http 或 https 地址"},
    // Google's and Bing's settings.
    {"{} needs a service-account key: give --google-key or set QUORVEL_GOOGLE_KEY",
     "{} 需要服务账号密钥：请给出 --google-key 或设置 QUORVEL_GOOGLE_KEY"},
    {"--google-property wants a URL-prefix property such as https://example.com/ (with its slash) "
     "or a domain property such as sc-domain:example.com, not \"{}\"",
     "--google-property 需要网址前缀资源（如 https://example.com/，带末尾的斜杠）或网域资源"
     "（如 sc-domain:example.com），而不是“{}”"},
    {"cannot read the Google service-account key {}", "无法读取谷歌服务账号密钥 {}"},
    {"the Google service-account key {} {}", "谷歌服务账号密钥 {} {}"},
    {"is larger than 64 KiB", "大于 64 KiB"},
    {"is no JSON object", "不是 JSON 对象"},
    {"has no \"type\": \"service_account\" (is it a service account's key?)",
     "没有 \"type\": \"service_account\"（这是服务账号的密钥吗？）"},
    {"has no \"client_email\"", "没有 \"client_email\""},
    {"has no PEM \"private_key\"", "没有 PEM 格式的 \"private_key\""},
    {"has a \"token_uri\" that is no http or https address",
     "的 \"token_uri\" 不是 http 或 https 地址"},
    {"the Google service-account key {} has a \"private_key\" that is no unencrypted RSA key of "
     "2048 bits or more",
     "谷歌服务账号密钥 {} 的 \"private_key\" 不是 2048 位或更长的未加密 RSA 密钥"},
    {"--bing-endpoint needs an API key: give --bing-key or set QUORVEL_BING_KEY",
     "--bing-endpoint 需要 API 密钥：请给出 --bing-key 或设置 QUORVEL_BING_KEY"},
    {"the Bing API key of {} must be letters, digits, \"-\" and \"_\" (as Bing Webmaster Tools "
     "shows it)",
     "{} 给出的必应 API 密钥只能由字母、数字、\"-\" 和 \"_\" "
     "组成（和必应网站管理员工具显示的一样）"},
    // The index state of a page, as Google's URL Inspection and Bing's GetUrlInfo tell it.
    {"the link is not in the Search Console property {}", "链接不在 Search Console 资源 {} 里"},
    {"the Google service-account key is not valid: the Search Console API refused its token ({})",
     "谷歌服务账号密钥无效：Search Console API 拒绝了它的令牌（{}）"},
    {"the Search Console API is not enabled in the Google Cloud project of the service account: "
     "enable it there (APIs & Services, Library, \"Google Search Console API\") and run again ({})",
     "服务账号所在的 Google Cloud 项目没有启用 Search Console API：请在该项目里启用它"
     "（“API 和服务”→“库”→“Google Search Console API”）后再运行（{}）"},
    {"the Search Console API is not enabled in the Google Cloud project {} of the service account: "
     "enable it there (APIs & Services, Library, \"Google Search Console API\") and run again ({})",
     "服务账号所在的 Google Cloud 项目 {} 没有启用 Search Console API：请在该项目里启用它"
     "（“API 和服务”→“库”→“Google Search Console API”）后再运行（{}）"},
    {"the service account {} is not a user of the Search Console property {}: add it as a user of "
     "the property in Search Console (Settings, Users and permissions) ({})",
     "服务账号 {} 不是 Search Console 资源 {} 的用户：请在 Search Console 里把它添加为该资源的用户"
     "（“设置”→“用户和权限”）（{}）"},
    {"the day's URL inspections are used up ({})", "当天的网址检查次数已用完（{}）"},
    {"Google asks to slow down the URL inspections ({})", "谷歌要求放慢网址检查的速度（{}）"},
    {"Google did not inspect the link ({})", "谷歌没有检查这个链接（{}）"},
    {"the reply is no JSON object", "回复不是 JSON 对象"},
    {"the reply has no {}", "回复里没有 {}"},
    {"the reply's {} cannot be read", "回复里的 {} 无法读取"},
    {"the site {} is not verified in Bing Webmaster Tools for this key ({})",
     "网站 {} 没有在这个密钥的必应网站管理员工具里验证（{}）"},
    {"Bing asks to slow down ({})", "必应要求放慢速度（{}）"},
    {"--quota needs an engine that tells its quota: give {}",
     "--quota 需要能告知配额的引擎：请给出 {}"},
    {"{}: remaining quota: {}", "{}：剩余配额：{}"},
    {"{}: the API told no quota", "{}：接口没有告知配额"},
    {"{}: the API told no quota: {}", "{}：接口没有告知配额：{}"},
    {"remaining quota: {}", "剩余配额：{}"},
    {"the API told no quota", "接口没有告知配额"},
    {"the API told no quota: {}", "接口没有告知配额：{}"},

    // The run.
    {"quorvel-push {}: {}; {} links", "quorvel-push {}：{}；{} 个链接"},
    {"dry run", "试运行"},
    {"no link could be collected", "一个链接也没有收集到"},
    {"the history could not be written", "历史记录写不进去"},
    {"the history could not be written: {}{}", "历史记录写不进去：{}{}"},
    {"{} accepted links are reported above but missing from the history; the next run sends "
     "them again",
     "上面列出的已被接受的链接中有 {} 个没有写进历史记录，下次运行会再发送它们"},
    {"the quota is used up", "配额已用完"},
    {"the API refused the request: {}", "接口拒绝了请求：{}"},
    {"no usable reply to {} requests in a row", "连续 {} 次请求没有得到可用的回应"},
    {"the deadline (--deadline) passed", "已到截止时间（--deadline）"},
    {"ended by Ctrl-C (SIGINT)", "被 Ctrl-C（SIGINT）结束"},
    {"ended from outside (SIGTERM)", "被外部结束（SIGTERM）"},
    {"stopped: {}", "已停止：{}"},
    {"{} to send, {} skipped (already sent)", "{} 个待发送，{} 个已跳过（提交过）"},

    // The summary table.
    {"accepted", "已接受"},
    {"not same site", "非本站链接"},
    {"not valid", "不合法"},
    {"skipped (already sent)", "已跳过（提交过）"},
    {"not sent", "未发送"},
    {"over quota", "超出配额"},
    {"refused", "被拒绝"},
    {"failed", "失败"},
    {"remaining quota", "剩余配额"},
    {"unknown", "未知"},
    {"history not written: {} ({} accepted links missing from it)",
     "历史记录未写入：{}（其中缺少 {} 个已被接受的链接）"},
    // Sources and the history's place.
    {"cannot read {}", "无法读取 {}"},
    {"larger than {} MiB", "超过 {} MiB"},
    {"read error", "读取出错"},
    {"page {}", "页面 {}"},
    {"standard input", "标准输入"},
    {"links {}", "链接文件 {}"},
    {"sitemap {}", "网站地图 {}"},
    {"the rule was rejected (empty or not a valid pattern)",
     "采集规则无效（为空或不是合法的正则表达式）"},
    {"the rule took too long and was stopped; the links found before are kept",
     "采集规则运行太久，已被停止；之前找到的链接保留"},
    {"the rule matched nothing", "采集规则什么也没匹配到"},
    {"not read: more than {} documents from one --sitemap",
     "没有读取：一个 --sitemap 下的文档超过了 {} 个"},
    {"sitemap indexes nested deeper than {} levels", "网站地图索引嵌套超过 {} 层"},
    {"{} empty, too long or not http(s) links dropped",
     "丢弃了 {} 个空的、过长的或不是 http(s) 的链接"},
    {"no links in it", "其中没有链接"},
    {"%LOCALAPPDATA% is not set", "%LOCALAPPDATA% 没有设置"},
    {"neither $XDG_STATE_HOME nor $HOME names a folder",
     "$XDG_STATE_HOME 和 $HOME 都没有指明文件夹"},
    {"no place for the history: {} does not take new files and {}; give --db PATH",
     "没有地方存放历史记录：{} 不能新建文件，并且{}；请用 --db PATH 指定"},
    {"cannot make the folder {} for the history: {}; give --db PATH",
     "无法为历史记录创建文件夹 {}：{}；请用 --db PATH 指定"},
    {"cannot open {}", "无法打开 {}"},
    {"cannot open {}: {}", "无法打开 {}：{}"},
    {"writing the history", "写入历史记录"},
    {"reading the history", "读取历史记录"},
    // status: what the engines say of each page.
    {"Asks each engine that can tell whether each page of the sources (or, with --from-history, "
     "each page the history knows) is indexed: Google's URL Inspection API (with the service "
     "account of --google-key, a user of the site's Search Console property) and Bing's "
     "GetUrlInfo (with the Bing API key). Baidu, IndexNow and Shenma tell no page's state. Every "
     "answer is kept in the history, and a push skips the pages an engine reports indexed. Google "
     "allows 2,000 inspections a day per property and 600 a minute: the command keeps to the "
     "minute's pace and stops at the day's limit until midnight Pacific time.",
     "向每个能回答的搜索引擎查询来源中的每个页面（或用 --from-history "
     "时，历史记录中该站点的每个页面）"
     "是否已被收录：Google 的网址检查 API（使用 --google-key 的服务账号，它须是该站点 Search "
     "Console "
     "资源的用户）和必应的 GetUrlInfo（使用必应 API 密钥）。百度、IndexNow "
     "和神马不提供单个页面的状态。"
     "每个回答都记入历史记录，推送时会跳过搜索引擎报告已收录的页面。Google 每个资源每天允许检查 "
     "2,000 次、每分钟 600 "
     "次：本命令按每分钟的限额放慢速度，达到每日限额后停止，直到太平洋时间午夜。"},
    {"inspect the links the history knows for the site instead of collecting them",
     "检查历史记录中该站点的链接，而不是重新收集链接"},
    {"status needs an engine that tells whether pages are indexed: give {}",
     "status 需要一个能告知页面是否已收录的搜索引擎：请给出 {}"},
    {"the day's inspections were used up by an earlier run; none before {}",
     "今天的检查次数已被之前的运行用完；{} 之前不再检查"},
    {"the day's {} inspections are used up", "今天的 {} 次检查已用完"},
    {"{}: these engines tell no page's state; nothing is asked of them (no search results are "
     "read)",
     "{}：这些搜索引擎不提供单个页面的状态，不向它们查询（也不读取搜索结果）"},
    {"crawled", "已抓取"},
    {"not crawled", "未抓取"},
    {"not inspected", "未检查"},
    {"last crawled {}", "最近抓取于 {}"},
    {", HTTP {}", "，HTTP {}"},
    {"{} not inspected", "{} 个未检查"},
    {"no link", "没有链接"},
    {"accepted {} and still not indexed", "{} 已接受，但仍未收录"},
    {"skipped, indexed", "跳过，已收录"},
    {"; {} on {}", "；{}（{}）"},
    {"the engine reports the page indexed", "搜索引擎报告该页面已收录"},
    // The page check.
    {"--recheck-pages wants a duration such as 0, 12h or 7d (at most 365 days), not \"{}\"",
     "--recheck-pages 需要一个时长，例如 0、12h 或 7d（最多 365 天），而不是“{}”"},
    {"send without looking at each page first (by default every page is fetched once, with its "
     "site's robots.txt, and a page that answers other than 200, redirects, is on another form "
     "of the site, is disallowed, says noindex or names another canonical address is not sent)",
     "提交前不检查页面（默认每个页面先抓取一次，并读取其网站的 robots.txt；返回非 200、跳转、"
     "不是该网站的地址形式、被禁止抓取、声明 noindex 或规范地址是其他地址的页面不提交）"},
    {"a page checked less than this long ago (default 1d; e.g. 12h, 7d, 0) keeps its verdict "
     "without a request; an older one is asked again conditionally (ETag, Last-Modified)",
     "检查时间不超过这个时长的页面（默认 1d，例如 12h、7d、0）沿用上次的结论，不再请求；"
     "更早的按条件再请求一次（ETag、Last-Modified）"},
    {"the page's redirects go round in a loop", "页面的跳转形成了循环"},
    {"the page redirects more than {} times", "页面跳转超过 {} 次"},
    {"the page redirects to no http or https address ({})",
     "页面跳转到的不是 http 或 https 地址（{}）"},
    {"the page could not be fetched: {}", "无法获取页面：{}"},
    {"the page redirects to another site: {}", "页面跳转到其他网站：{}"},
    {"the page answers {}, not 200", "页面返回 {}，不是 200"},
    {"the page names an address on another site as canonical: {}",
     "页面的规范地址（canonical）在其他网站：{}"},
    {"the engine takes addresses of {} only", "该搜索引擎只接受 {} 的地址"},
    {"robots.txt disallows it for {}", "robots.txt 禁止 {} 抓取该页面"},
    {"the page says noindex", "页面声明了 noindex（禁止收录）"},
    {"the page redirects to {}; that address is sent instead", "页面跳转到 {}，改为提交该地址"},
    {"the page names {} as canonical; that address is sent instead",
     "页面的规范地址（canonical）是 {}，改为提交该地址"},
    {"page not 200", "页面非 200"},
    {"page redirects", "页面跳转"},
    {"other form of site", "非该网站的地址形式"},
    {"robots.txt disallows", "robots.txt 禁止"},
    {"page says noindex", "页面禁止收录"},
    {"other canonical", "规范地址不同"},
    {"sent unchecked", "未检查即提交"},
    {"page check: {} pages fetched, {} unchanged since the last check, {} checked recently",
     "页面检查：抓取 {} 个页面，{} 个自上次检查后未变，{} 个近期已检查"},
    // A proxy per engine.
    {"{} (no proxy)", "{}（不用代理）"},
    {"{} (through {})", "{}（经过 {}）"},
    {"{} names no engine \"{}\" (one of {})", "{} 中没有名为“{}”的搜索引擎（可用：{}）"},
    // Many sites in one file.
    {"line {}: a section is written [NAME]", "第 {} 行：站点要写成 [名称]"},
    {"line {}: the site [{}] is named twice", "第 {} 行：站点 [{}] 出现了两次"},
    {"line {}: not \"key = value\", a [site] or a comment",
     "第 {} 行：既不是“键 = 值”，也不是 [站点] 或注释"},
    {"no [site] section in it", "其中没有 [站点]"},
    {"line {}: {}", "第 {} 行：{}"},
    {"the variable {} (for {}) is not set", "环境变量 {}（{} 的值）没有设置"},
    {"only proxy and max are set per engine, not {}",
     "只有 proxy 和 max 能按搜索引擎设置，{} 不能"},
    {"no engine is called \"{}\"", "没有名为“{}”的搜索引擎"},
    {"{} is the run's, not a site's: give it on the command line",
     "{} 属于整次运行，不属于某个站点：请写在命令行上"},
    {"no option is called {}", "没有 {} 这个选项"},
    {"{} is true or false, not \"{}\"", "{} 只能是 true 或 false，而不是“{}”"},
    {"many sites in one run: an INI file with one [NAME] section per site, whose keys are "
     "these options' names without dashes (sitemap = URL, api = URL, proxy.google = URL, "
     "max.baidu = 10, bing-key-env = VARIABLE ...); the command line's options apply to every "
     "site",
     "一次运行提交多个站点：一个 INI 文件，每个站点一节 [名称]，键是这些选项去掉开头横线的名字"
     "（sitemap = 网址、api = 网址、proxy.google = 网址、max.baidu = 10、bing-key-env = 环境变量名"
     "……）；命令行上的选项对每个站点都有效"},
    {"with --sites: only the site [NAME]", "和 --sites 一起用：只运行站点 [名称]"},
    {"total ({} sites)", "合计（{} 个站点）"},
    {"exit code", "退出码"},
    {"cannot read the sites file {}", "无法读取站点文件 {}"},
    {"the sites file {} is larger than 1 MiB", "站点文件 {} 超过 1 MiB"},
    {"the sites file {}: {}", "站点文件 {}：{}"},
    {"the sites file {} has no site [{}]", "站点文件 {} 中没有站点 [{}]"},
    {"the sites file {} holds secrets ({}) and other users can read it: run chmod 600 {}, or take "
     "them from the environment (KEY-env = VARIABLE)",
     "站点文件 {} 里写有密钥（{}），而且其他用户能读取它：请运行 chmod 600 {}，或者从环境变量读取"
     "（键-env = 变量名）"},
    {"the sites file {}: [{}] {}", "站点文件 {}：[{}] {}"},
    // The nightly run of a small quota: one order by date for new and changed pages, a quota
    // spent during the run is no failure, days on the engine's calendar, not-sent links counted.
    {"newest (default): first what an engine lacks, newest date first: the pages it never "
     "accepted and those changed since it accepted them, together (undated never-accepted ones "
     "after the dated); then the pages accepted long ago (--recheck-after) and still not indexed, "
     "then re-sends, longest ago accepted first; a page the engine says is indexed and not "
     "changed since is skipped. For status: the pages never inspected first, then those "
     "inspected longest ago. source: in the order the sources give them",
     "newest（默认）：先发搜索引擎还没有的，日期最新的在前：从未接受过的页面"
     "和接受后又有改动的页面放在一起排（无日期的从未接受过的页面排在有日期的之后）；"
     "再发很久以前（--recheck-after）接受但仍未收录的页面，最后是重发，接受得最早的在前；"
     "搜索引擎报告已收录且之后没有改动的页面会跳过。"
     "对 status：先查从未检查过的页面，再查检查得最早的。source：按来源给出的顺序"},
    {"skip a link the engine accepted less than DAYS days ago {}, unless its sitemap or feed date "
     "is newer than that acceptance; days are the engine's calendar days (Beijing's for Baidu, US "
     "Pacific for Google, UTC otherwise), so with 7 a link accepted on the 1st goes again on the "
     "8th, whatever the hour; 0: never skip",
     "跳过搜索引擎不到 DAYS 天以前接受过的链接{}，除非网站地图或订阅源里的日期比那次接受更新；"
     "天数按搜索引擎的日历日计算（百度按北京时间，Google 按美国太平洋时间，其他按 UTC），"
     "所以设为 7 时，1 日接受的链接 8 日再次提交，不论几点；0：从不跳过"},
    {"a page the engine accepted DAYS or more calendar days ago {} and still reports not indexed "
     "(Google, Bing: see status) is sent again before other re-sends",
     "搜索引擎在 DAYS 个日历日 {} 或更早以前接受、但仍报告未收录（Google、必应：见 status）的页面，"
     "会在其他重发之前再次提交"},
    {"every link sent was accepted, skipped as already sent, or left for the next run by --max or "
     "by a quota the engine used up during the run (once it took some links)",
     "发出的链接全部被接受、因已提交过而跳过，或因 --max、因本次运行中用完的配额（搜索引擎已接受了"
     "一些链接之后）留到下次运行"},
    {"the quota was spent before the engine took a link: an earlier run found it spent for today, "
     "or the first links met \"over quota\" (status: the day's inspections ran out)",
     "搜索引擎一个链接也没接受时配额就已用完：之前的运行已发现今天的配额用完，"
     "或最先发出的链接就遇到“超出配额”（status：当天的检查次数用完了）"},
    {"left for the next run (the quota is used up)", "留到下次运行（配额已用完）"},
    {"1 link", "1 个链接"},
    {"{} links", "{} 个链接"},
    // Baidu's daily submission (快速收录) and Shenma.
    {"Baidu daily submission (快速收录)", "百度快速收录"},
    {"send to Baidu's daily submission (快速收录) at this address with its token (default: "
     "$QUORVEL_BAIDU_DAILY_API, else an --api or info.ini address that holds type=daily, which "
     "the ordinary submission then leaves alone; type=daily is added when missing); its small "
     "quota goes to the newest links it has not taken, while the ordinary submission still gets "
     "every link in its own order",
     "用这个带 token 的地址提交给百度快速收录（默认：$QUORVEL_BAIDU_DAILY_API，否则是 --api 或 "
     "info.ini 里带 type=daily 的地址，这时普通收录不再用它；地址里没有 type=daily 时自动加上）；"
     "它不多的配额先给它还没接收过的最新链接，普通收录照旧按自己的顺序收到每条链接"},
    {"the address of {} is of another type than daily: give Baidu's daily submission address "
     "(…&type=daily)",
     "{} 的地址不是快速收录类型：请给出百度快速收录的地址（…&type=daily）"},
    {"{} gives a daily-type address (type=daily) and {} another one: give only one of them",
     "{} 给出了快速收录地址（type=daily），{} 又给出了另一个：请只给出其中一个"},
    {"Shenma link push (神马)", "神马链接推送"},
    {"send to Shenma at the push address its webmaster platform gives (data.zhanzhang.sm.cn/push "
     "with site, user_name, resource_name=mip_add and token; default: $QUORVEL_SHENMA_API); one "
     "link per request, or with --batch N up to min(N, 2000) links per request, one per line",
     "提交到神马站长平台给出的推送地址（data.zhanzhang.sm.cn/push，带 site、user_name、"
     "resource_name=mip_add 和 token；默认：$QUORVEL_SHENMA_API）；每个请求一条链接，加 --batch N "
     "时每个请求最多 min(N, 2000) 条，每行一条"},
    {"the token is not valid ({})", "token 无效（{}）"},
    // Sources that could not be read, the history's place and the machine's zone.
    {"{} answered {}", "{} 回复 {}"},
    {"{} sent more than {} MiB; nothing of it was read", "{} 发来的内容超过 {} MiB，没有读取"},
    {"{} redirected where it is not followed ({})", "{} 重定向到了不跟随的地方（{}）"},
    {"cannot open {}: it was written by an earlier version, and only a user who may write it can "
     "bring it up to date",
     "无法打开 {}：它是旧版本写的，只有能写入它的用户才能把它升级"},
    {"the history {} is not this user's to write; using {}",
     "当前用户不能写入提交记录 {}，改用 {}"},
    {"cannot make the folder {} for the history (--db): {}",
     "无法为提交记录（--db）创建文件夹 {}：{}"},
    {"TZ names the zone {}, which this machine does not have (no {}): times are in UTC",
     "TZ 指定的时区 {} 在本机上不存在（没有 {}）：时间按 UTC 显示"},
    {"line {}: not an http(s) address: {}", "第 {} 行不是 http(s) 地址：{}"},
    {"not an http(s) address: {}", "不是 http(s) 地址：{}"},
    // Addresses and proxies checked before a run: the words never quote a token or password.
    {"--proxy wants http://, https://, socks5:// or socks5h://, a host, and a port from 1 to "
     "65535 when one is written, not \"{}\"",
     "--proxy 需要以 http://、https://、socks5:// 或 socks5h:// 开头、带主机名的地址，写了端口时"
     "端口在 1 到 65535 之间，而不是“{}”"},
    {"the environment's {} is no proxy curl can use (http://, https://, socks4://, socks4a://, "
     "socks5:// or socks5h://, a host, and a port from 1 to 65535 when one is written): \"{}\"",
     "环境变量 {} 不是 curl 能用的代理（需要 http://、https://、socks4://、socks4a://、socks5:// "
     "或 socks5h://，带主机名，写了端口时端口在 1 到 65535 之间）：“{}”"},
    {"the address of {} is no well-formed http or https address (a scheme, a host, and a port "
     "from 1 to 65535 when one is written)",
     "{} 给出的地址不是有效的 http 或 https 地址（需要协议和主机名，写了端口时端口在 1 到 65535 "
     "之间）"},
    {"{} holds {}, a character GBK lacks: it would turn into \"?\" and change what the setting "
     "means; write it without that character",
     "{} 含有 GBK 里没有的字符 {}：它会变成“?”，改变设置的意思；请去掉这个字符再写"},
    // Waits that must end: a pipe read at a stop, a file that is no file.
    {"not read to its end: the run was stopped", "没有读完：运行已被停止"},
    {"not a regular file (a folder, a pipe or a device)", "不是普通文件（而是文件夹、管道或设备）"},
};

}  // namespace quorvel::cli
