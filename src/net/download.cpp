#include "net/download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <limits>

#include "net/curl_handles.h"
#include "net/http_reader.h"
#include "platform/output_file.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// One task's connection. Shared by the event thread and the connection thread; an abandoned
// connection keeps it alive until it finishes on its own.
struct DownloadConnection {
  std::mutex mutex;
  std::condition_variable changed;
  CURLM* multi = nullptr;  // while the transfer runs, for wake-ups; guarded by mutex
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> bytes{0};
  std::atomic<double> speed{0.0};
  // Messages to the event thread, guarded by mutex.
  bool started = false;
  std::int32_t startedValue = 0;
  bool finished = false;
  DownloadResult result;

  void RequestStop() {
    std::lock_guard lock(mutex);
    stop = true;
    if (multi != nullptr) curl_multi_wakeup(multi);
    changed.notify_all();
  }
};

namespace {

// The transfer as the curl callbacks see it; lives on the connection thread.
struct Transfer {
  DownloadConnection* connection = nullptr;
  std::filesystem::path target;
  bool followRedirects = true;
  long status = 0;
  std::int64_t contentLength = -1;
  bool hasLocation = false;
  bool final = false;  // the headers of the answer that carries the file have arrived
  std::unique_ptr<platform::OutputFile> file;
  std::string error;
  Clock::time_point lastData = Clock::now();  // of the last header or body bytes
  bool anyData = false;
  std::int64_t sizeLimit = 0;  // 0: none
  StreamDigests digests;
  Bytes head;
};

constexpr std::string_view kTooLarge = "the file is larger than the size limit";

std::int64_t ParseLength(std::string_view text) {
  const Text trimmed = TrimSpaces(text);
  if (trimmed.empty()) return -1;
  std::int64_t value = 0;
  for (const char c : trimmed) {
    if (c < '0' || c > '9') return -1;
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// strerror is not thread-safe; the error category's message is.

bool FollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  t->lastData = Clock::now();
  t->anyData = true;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    const std::size_t space = line.find(' ');
    t->status = space == std::string_view::npos
                    ? 0
                    : static_cast<long>(ParseLength(line.substr(space + 1, 3)));
    t->contentLength = -1;
    t->hasLocation = false;
    return n;
  }
  if (!line.empty()) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    const Text name = AsciiLower(TrimSpaces(line.substr(0, colon)));
    if (name == "content-length") t->contentLength = ParseLength(line.substr(colon + 1));
    if (name == "location") t->hasLocation = true;
    return n;
  }
  // The end of one answer's headers: interim answers and followed redirects carry no file.
  if (t->status >= 100 && t->status < 200) return n;
  if (t->followRedirects && FollowedRedirect(t->status) && t->hasLocation) return n;
  t->final = true;
  if (t->status < 200 || t->status > 299) {
    t->error = "HTTP status " + std::to_string(t->status);
    return 0;  // no file in this answer: end the transfer
  }
  if (t->sizeLimit > 0 && t->contentLength > t->sizeLimit) {
    t->error = kTooLarge;
    return 0;
  }
  DownloadConnection& c = *t->connection;
  {
    std::lock_guard lock(c.mutex);
    c.started = true;
    c.startedValue = t->contentLength > 0 && t->contentLength <= INT32_MAX
                         ? static_cast<std::int32_t>(t->contentLength)
                         : 0;
    c.changed.notify_all();
  }
  // A pipe without reader at the target must not block the connection where no stop reaches it,
  // and a link put at the target is not followed.
  std::string why;
  t->file = platform::OutputFile::Create(t->target, why);
  if (t->file == nullptr) {
    t->error = "cannot create the target file: " + why;
    return 0;
  }
  return c.stop ? 0 : n;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  t->lastData = Clock::now();
  if (t->connection->stop) return 0;
  if (!t->final) return n;  // a body curl reads past on its way somewhere else
  if (t->sizeLimit > 0 && t->connection->bytes + static_cast<std::int64_t>(n) > t->sizeLimit) {
    t->error = kTooLarge;
    return 0;
  }
  const std::string_view bytes(data, n);
  std::string why;
  if (!t->file->Write(bytes, why)) {
    t->error = "cannot write the target file: " + why;
    return 0;
  }
  t->digests.Add(bytes);
  if (t->head.size() < kDownloadHeadBytes) {
    t->head.append(bytes.substr(0, kDownloadHeadBytes - t->head.size()));
  }
  t->connection->bytes += static_cast<std::int64_t>(n);
  return n;
}

void RunConnection(const std::shared_ptr<DownloadConnection>& connection, const TaskParam& task) {
  DownloadConnection& c = *connection;
  Transfer t;
  t.connection = &c;
  t.target = task.target;
  t.sizeLimit = std::max<std::int64_t>(task.sizeLimit, 0);
  DownloadResult result;
  char error[CURL_ERROR_SIZE] = {};
  CURLcode code = CURLE_FAILED_INIT;

  CurlEasy easy(curl_easy_init());
  CurlMulti multi(curl_multi_init());
  if (easy && multi) {
    CURL* h = easy.get();
    const long block = std::clamp(static_cast<long>(task.receiveBlock), 1024L,
                                  static_cast<long>(CURL_MAX_READ_SIZE));
    const std::string source = task.source;
    SetWholeFileGetOptions(h, source, error, task.caCertificates);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(task.connectTimeout, 1)));
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, block);
    if (task.rateLimit > 0) {
      curl_easy_setopt(h, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(task.rateLimit));
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_multi_add_handle(multi.get(), h);
    {
      std::lock_guard lock(c.mutex);
      c.multi = multi.get();
    }

    // The receive time-out: no data for that long ends the transfer. Until the first bytes
    // arrive the connect time-out comes on top. A GET goes out in one write, so the send
    // time-out has nothing of its own to bound.
    const auto receiveLimit = std::chrono::milliseconds(std::max(task.receiveTimeout, 1));
    const auto firstDataLimit =
        receiveLimit + std::chrono::milliseconds(std::max(task.connectTimeout, 1));
    const auto begun = Clock::now();
    const auto totalLimit = std::chrono::milliseconds(std::max(task.totalTimeout, 0));
    auto lastSample = begun;
    std::int64_t lastBytes = 0;
    int running = 1;
    bool timedOut = false;
    while (!c.stop) {
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK || running == 0) break;
      const auto now = Clock::now();
      if (now - t.lastData > (t.anyData ? receiveLimit : firstDataLimit)) {
        timedOut = true;
        t.error = "no data within the receive time-out";
        break;
      }
      if (task.totalTimeout > 0 && now - begun > totalLimit) {
        timedOut = true;
        t.error = "the transfer did not end within its deadline";
        break;
      }
      const double seconds = std::chrono::duration<double>(now - lastSample).count();
      if (seconds >= 0.5) {
        const std::int64_t bytes = c.bytes;
        c.speed = static_cast<double>(bytes - lastBytes) / seconds;
        lastBytes = bytes;
        lastSample = now;
      }
      curl_multi_poll(multi.get(), nullptr, 0, 200, nullptr);
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) code = message->data.result;
    }
    if (timedOut) code = CURLE_OPERATION_TIMEDOUT;
    if (c.stop) code = CURLE_ABORTED_BY_CALLBACK;
    {
      std::lock_guard lock(c.mutex);
      c.multi = nullptr;
    }
    curl_multi_remove_handle(multi.get(), h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = t.final ? t.status : status;
  }
  if (t.file != nullptr) {
    if (c.stop) t.file->RemoveIfStillOurs();
    std::string why;
    if (!t.file->Close(why) && t.error.empty() && code == CURLE_OK) {
      t.error = "cannot write the target file: " + why;
    }
  }

  result.ended = true;
  result.stopped = c.stop;
  result.transferOk = code == CURLE_OK && t.error.empty();
  result.bytesReceived = c.bytes;
  result.announcedSize = t.final ? t.contentLength : -1;
  result.digests = t.digests.Finish();
  result.head = std::move(t.head);
  result.error = !t.error.empty() ? t.error : (error[0] != '\0' ? error : curl_easy_strerror(code));
  if (result.transferOk) result.error.clear();
  c.speed = 0.0;
  std::lock_guard lock(c.mutex);
  c.result = result;
  c.finished = true;
  c.changed.notify_all();
}

}  // namespace

struct CurlDownloadObject::Shared {
  mutable std::mutex mutex;
  std::condition_variable changed;
  bool running = false;
  std::shared_ptr<DownloadConnection> connection;
  DownloadResult last;
};

namespace {

void Deliver(const TaskParam& task, DownloadEvent event, std::int32_t value) {
  if (task.eventRoutine) task.eventRoutine(event, value);
}

// The task's event thread: relays the connection's news to the routine, gives a stopping
// connection its stop wait, and always closes with event 4.
void RunTask(const std::shared_ptr<CurlDownloadObject::Shared>& shared,
             const std::shared_ptr<DownloadConnection>& connection, const TaskParam& task) {
  DownloadConnection& c = *connection;
  TaskParam transferTask = task;
  transferTask.eventRoutine = nullptr;  // the connection thread never calls the routine
  std::thread transfer([connection, transferTask] { RunConnection(connection, transferTask); });

  bool startDelivered = false;
  bool abandoned = false;
  std::unique_lock lock(c.mutex);
  for (;;) {
    c.changed.wait(lock, [&] { return (c.started && !startDelivered) || c.finished || c.stop; });
    if (c.started && !startDelivered) {
      startDelivered = true;
      const std::int32_t value = c.startedValue;
      lock.unlock();
      Deliver(task, DownloadEvent::TransferStarted, value);
      lock.lock();
      continue;
    }
    if (c.finished) break;
    // Told to stop: the connection has the stop wait to finish.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(task.stopWait, 0));
    if (!c.changed.wait_until(lock, deadline, [&] { return c.finished; })) abandoned = true;
    break;
  }
  DownloadResult result = c.result;
  lock.unlock();

  if (abandoned) {
    result.ended = true;
    result.stopped = true;
    result.abandoned = true;
    result.bytesReceived = c.bytes;
    result.error = "the connection did not stop within the stop wait";
    Deliver(task, DownloadEvent::ConnectionAbandoned, 0);
  }
  // Joined also after the stop wait ran out: the transfer loop looks at its stop flag at least
  // every 200 ms, so a slow stop still ends, and no thread outlives the object.
  transfer.join();
  {
    std::lock_guard sharedLock(shared->mutex);
    shared->last = result;
  }
  Deliver(task, DownloadEvent::TaskEnded, 0);
  std::lock_guard sharedLock(shared->mutex);
  shared->running = false;
  shared->changed.notify_all();
}

}  // namespace

bool DownloadResult::Complete() const {
  const bool wholeSize = announcedSize < 0 || bytesReceived == announcedSize;
  return ended && !stopped && !abandoned && transferOk && httpStatus >= 200 && httpStatus <= 299 &&
         bytesReceived > 0 && wholeSize;
}

CurlDownloadObject::CurlDownloadObject() : shared_(std::make_shared<Shared>()) {}

CurlDownloadObject::~CurlDownloadObject() {
  Stop();
  if (events_.joinable()) events_.join();
}

bool CurlDownloadObject::AddTask(const TaskParam& task) {
  if (task.kind != kDownloadTaskKind || task.target.empty() || !IsFetchableHttpUrl(task.source)) {
    return false;
  }
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->running) return false;
  }
  JoinFinishedTask();
  auto connection = std::make_shared<DownloadConnection>();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->running = true;
    shared_->connection = connection;
    shared_->last = {};
  }
  events_ =
      std::thread([shared = shared_, connection, task] { RunTask(shared, connection, task); });
  return true;
}

void CurlDownloadObject::JoinFinishedTask() {
  if (events_.joinable()) events_.join();
}

std::int64_t CurlDownloadObject::BytesReceived() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->connection ? shared_->connection->bytes.load() : 0;
}

double CurlDownloadObject::CurrentSpeed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->running && shared_->connection ? shared_->connection->speed.load() : 0.0;
}

DownloadResult CurlDownloadObject::LastResult() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->last;
}

void CurlDownloadObject::Stop() {
  std::shared_ptr<DownloadConnection> connection;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->running) return;
    connection = shared_->connection;
  }
  if (connection) connection->RequestStop();
}

bool CurlDownloadObject::WaitForTaskEnd(int timeoutMs) {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [&] { return !shared_->running; });
}

}  // namespace quorvel
