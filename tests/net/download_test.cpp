/*
 * Runs CurlDownloadObject against a local loopback HTTP server, and against a TLS server off
 * Windows. The fixture's Task builds a download of one URL into dir/Veltrop.exe whose events go to
 * an EventLog. AddTask returns at once while the transfer runs on another thread, WaitForTaskEnd
 * waits for it, and LastResult, the target file and the event list are checked afterwards. The
 * events seen are TransferStarted with the announced size, ConnectionAbandoned when a stop
 * outlasts stopWait, and TaskEnded with 0 as the last one.
 */
#include "net/download.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/temp_dir.h"
#if !defined(_WIN32)
#include "support/tls_test_server.h"
#endif

namespace quorvel {
namespace {

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

constexpr DownloadEvent kStarted = DownloadEvent::TransferStarted;
constexpr DownloadEvent kEnded = DownloadEvent::TaskEnded;
constexpr DownloadEvent kAbandoned = DownloadEvent::ConnectionAbandoned;

// The defaulted equality lets whole event lists be compared in one EXPECT_EQ.
struct Event {
  DownloadEvent type;
  std::int32_t value;
  bool operator==(const Event&) const = default;
};

// Records the events with the thread each came on.
class EventLog {
 public:
  // The routine captures this, so the log must outlive every download that reports to it. Each
  // event is stored with its thread under the lock, and waiters are woken.
  DownloadEventRoutine Routine() {
    return [this](DownloadEvent type, std::int32_t value) {
      std::lock_guard lock(mutex_);
      events_.push_back({type, value});
      threads_.push_back(std::this_thread::get_id());
      changed_.notify_all();
      return 0;
    };
  }
  // The predicate rescans the whole list, so an event recorded before the call ends the wait at
  // once. It returns false only after 30 seconds without one.
  bool WaitFor(DownloadEvent type) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const Event& e : events_) {
        if (e.type == type) return true;
      }
      return false;
    });
  }
  // Returns a copy taken under the lock, so the caller can compare it while the worker thread
  // keeps appending.
  std::vector<Event> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::thread::id> threads_;
};

class DownloadTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, and TearDown removes it even after a failed assertion.
  void SetUp() override {
    dir = test::MakeTempDir("quorvel-download-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // The kind must be kDownloadTaskKind, since AddTask refuses kind 1.
  TaskParam Task(const std::string& url) {
    TaskParam task;
    task.kind = kDownloadTaskKind;
    task.source = url;
    task.target = dir / "Veltrop.exe";
    task.eventRoutine = log.Routine();
    return task;
  }

  // Gives nothing when the file is absent, which lets tests tell a removed target from an empty
  // one.
  std::optional<std::string> Target() {
    std::ifstream in(dir / "Veltrop.exe", std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir;
  // Tests that run several downloads make a fresh EventLog per round and swap it into
  // eventRoutine, so each round's events are checked alone.
  EventLog log;
};

TEST_F(DownloadTest, AnnouncedSizeThenEndOnTheObjectsOwnThread) {
  const std::string body(300000, 'q');
  LoopbackServer server([&](const RecordedRequest&) { return Reply::Ok(body); });
  CurlDownloadObject download;
  ASSERT_TRUE(download.AddTask(Task(server.Url("/new.exe"))));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  // TransferStarted carries the announced 300000. The final speed reads 0.0 once the task has
  // ended.
  EXPECT_EQ(log.Events(), (std::vector<Event>{{kStarted, 300000}, {kEnded, 0}}));
  // Every event arrives on a thread other than the test's own.
  for (const auto id : log.Threads()) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(Target(), body);
  EXPECT_EQ(download.BytesReceived(), 300000);
  EXPECT_EQ(download.CurrentSpeed(), 0.0);
  const DownloadResult result = download.LastResult();
  EXPECT_TRUE(result.Complete()) << result.error;
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_EQ(result.announcedSize, 300000);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].requestLine, "GET /new.exe HTTP/1.1");
}

// The numbered body makes any reordered or lost block change both digests. A receive block of 1024
// splits it into about 293 writes.
TEST_F(DownloadTest, DigestsAndHeadAreTakenAsTheBytesArrive) {
  std::string body;
  for (int i = 0; body.size() < 300000; ++i) body += std::to_string(i) + ",";
  LoopbackServer server([&](const RecordedRequest&) { return Reply::Ok(body); });
  CurlDownloadObject download;
  TaskParam task = Task(server.Url("/new.exe"));
  task.receiveBlock = 1024;  // many pieces
  ASSERT_TRUE(download.AddTask(task));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  const DownloadResult result = download.LastResult();
  ASSERT_TRUE(result.Complete()) << result.error;
  EXPECT_EQ(result.digests.sha256, DigestsOf(body).sha256);
  EXPECT_EQ(result.digests.blake2b512, DigestsOf(body).blake2b512);
  EXPECT_EQ(result.head, body.substr(0, kDownloadHeadBytes));
}

// The first path announces 2147483648 bytes, the second sends without end and without a length,
// and the third sends exactly 1 << 20 bytes. Only the third completes.
TEST_F(DownloadTest, TheSizeLimitEndsTooLargeAnswers) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/announced") {
      return Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n",
                   .fill = Reply::kEndless};
    }
    if (r.target == "/exact") return Reply::Ok(std::string(1 << 20, 'e'));
    return Reply{.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", .fill = Reply::kEndless};
  });
  for (const char* path : {"/announced", "/endless", "/exact"}) {
    CurlDownloadObject download;
    TaskParam task = Task(server.Url(path));
    task.sizeLimit = 1 << 20;
    ASSERT_TRUE(download.AddTask(task));
    ASSERT_TRUE(download.WaitForTaskEnd(30000));
    const DownloadResult result = download.LastResult();
    const bool exact = std::string_view(path) == "/exact";
    EXPECT_EQ(result.Complete(), exact) << path;  // the limit itself is allowed
    EXPECT_LE(result.bytesReceived, 1 << 20) << path;
    if (!exact) {
      EXPECT_EQ(result.error, "the file is larger than the size limit") << path;
    }
  }
  // /exact runs last in the loop, so the target holds its 1 MiB of 'e'.
  EXPECT_EQ(Target(), std::string(1 << 20, 'e'));
}

TEST_F(DownloadTest, TheDeadlineEndsATransferThatTricklesOn) {
  // Never idle long enough for the receive time-out, never done.
  LoopbackServer server([](const RecordedRequest&) {
    // Ten bytes every 20 ms never leaves the connection idle, so only totalTimeout of 300 can end
    // it, and the result is not marked stopped.
    Reply reply{.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", .fill = Reply::kEndless};
    reply.chunkSize = 10;
    reply.chunkDelayMs = 20;
    return reply;
  });
  CurlDownloadObject download;
  TaskParam task = Task(server.Url("/new.exe"));
  task.totalTimeout = 300;
  ASSERT_TRUE(download.AddTask(task));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  const DownloadResult result = download.LastResult();
  EXPECT_FALSE(result.Complete());
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.error, "the transfer did not end within its deadline");
}

#if !defined(_WIN32)  // certificates: Schannel under Wine accepts any
// The first round does not trust the test server and fails. The second passes its PEM in
// caCertificates and succeeds, which leaves "secure" in the target.
TEST_F(DownloadTest, HttpsIsVerified) {
  test::TlsTestServer server;
  for (const bool trusted : {false, true}) {
    EventLog events;
    CurlDownloadObject download;
    TaskParam task = Task(server.Url("/new.exe"));
    task.eventRoutine = events.Routine();
    if (trusted) task.caCertificates = server.CertificatePem();
    ASSERT_TRUE(download.AddTask(task));
    ASSERT_TRUE(download.WaitForTaskEnd(30000));
    EXPECT_EQ(download.LastResult().Complete(), trusted) << download.LastResult().error;
  }
  EXPECT_EQ(Target(), "secure");
  EXPECT_EQ(server.RequestCount(), 1);  // the unverified handshake never got to a request
}
#endif

TEST_F(DownloadTest, UnknownSizeIsAnnouncedAsZero) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/chunked") {
      return Reply{.bytes =
                       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"};
    }
    return Reply{.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end"};
  });
  for (const char* path : {"/chunked", "/close"}) {
    EventLog events;
    CurlDownloadObject download;
    TaskParam task = Task(server.Url(path));
    task.eventRoutine = events.Routine();
    ASSERT_TRUE(download.AddTask(task));
    ASSERT_TRUE(download.WaitForTaskEnd(30000));
    // Neither a chunked nor a close-delimited answer has a length, so the event carries 0 while
    // announcedSize in the result is -1.
    EXPECT_EQ(events.Events(), (std::vector<Event>{{kStarted, 0}, {kEnded, 0}})) << path;
    EXPECT_TRUE(download.LastResult().Complete()) << path;
    EXPECT_EQ(download.LastResult().announcedSize, -1);
    EXPECT_EQ(Target(), std::string_view(path) == "/chunked" ? "hello world" : "until the end");
  }
}

TEST_F(DownloadTest, RedirectsAreFollowedAndAnnouncedOnce) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/old") return Reply::Http("302 Found", "elsewhere", "Location: /new\r\n");
    return Reply::Ok("file");
  });
  CurlDownloadObject download;
  ASSERT_TRUE(download.AddTask(Task(server.Url("/old"))));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  // One TransferStarted with 4, the length of "file". The 302 answer and its "elsewhere" body are
  // not announced.
  EXPECT_EQ(log.Events(), (std::vector<Event>{{kStarted, 4}, {kEnded, 0}}));
  EXPECT_EQ(Target(), "file");
}

TEST_F(DownloadTest, NotFoundEndsWithoutStartOrFile) {
  LoopbackServer server(
      [](const RecordedRequest&) { return Reply::Http("404 Not Found", "no such file"); });
  CurlDownloadObject download;
  ASSERT_TRUE(download.AddTask(Task(server.Url("/new.exe"))));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  // A 404 sends only TaskEnded and creates no file.
  EXPECT_EQ(log.Events(), (std::vector<Event>{{kEnded, 0}}));
  EXPECT_EQ(Target(), std::nullopt);
  EXPECT_EQ(download.LastResult().httpStatus, 404);
  EXPECT_FALSE(download.LastResult().Complete());
}

TEST_F(DownloadTest, TruncatedAnswerIsNotComplete) {
  LoopbackServer server([](const RecordedRequest&) {
    return Reply{.bytes =
                     "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n"
                     "only ten b"};
  });
  CurlDownloadObject download;
  ASSERT_TRUE(download.AddTask(Task(server.Url("/new.exe"))));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  // The announced 100 is reported even though the server closes after 10 bytes, and the result is
  // incomplete.
  EXPECT_EQ(log.Events(), (std::vector<Event>{{kStarted, 100}, {kEnded, 0}}));
  const DownloadResult result = download.LastResult();
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.bytesReceived, 10);
  EXPECT_EQ(result.announcedSize, 100);
}

TEST_F(DownloadTest, StalledServerEndsAfterTheReceiveTimeout) {
  LoopbackServer server([](const RecordedRequest&) {
    // The server sends 4 of the announced 100 bytes and then holds the connection open without
    // sending more.
    Reply reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome"};
    reply.stall = true;
    return reply;
  });
  CurlDownloadObject download;
  TaskParam task = Task(server.Url("/new.exe"));
  task.receiveTimeout = 1000;
  ASSERT_TRUE(download.AddTask(task));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  EXPECT_EQ(log.Events(), (std::vector<Event>{{kStarted, 100}, {kEnded, 0}}));
  const DownloadResult result = download.LastResult();
  EXPECT_FALSE(result.transferOk);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.bytesReceived, 4);
  EXPECT_EQ(Target(), "some");  // a failed transfer's file is the caller's to remove
}

TEST_F(DownloadTest, StopEndsAStalledTransferAndRemovesItsFile) {
  LoopbackServer server([](const RecordedRequest&) {
    Reply reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome"};
    reply.stall = true;
    return reply;
  });
  CurlDownloadObject download;
  TaskParam task = Task(server.Url("/new.exe"));
  task.stopWait = 20000;  // ample: this connection stops at once when told
  ASSERT_TRUE(download.AddTask(task));
  // Stop is sent only after the transfer has started, so it meets a connection that is already
  // waiting for data.
  ASSERT_TRUE(log.WaitFor(kStarted));
  // Readable from this thread while the transfer runs.
  EXPECT_GE(download.BytesReceived(), 0);
  EXPECT_GE(download.CurrentSpeed(), 0.0);
  download.Stop();
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  EXPECT_EQ(log.Events(), (std::vector<Event>{{kStarted, 100}, {kEnded, 0}}));
  // A stopped task removes its partial file, unlike the failed one above. It is not abandoned,
  // because it ended within stopWait.
  EXPECT_TRUE(download.LastResult().stopped);
  EXPECT_FALSE(download.LastResult().abandoned);
  EXPECT_EQ(Target(), std::nullopt);
}

TEST_F(DownloadTest, DestructionStopsARunningTask) {
  LoopbackServer server([](const RecordedRequest&) {
    Reply reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome"};
    reply.stall = true;
    return reply;
  });
  {
    CurlDownloadObject download;
    ASSERT_TRUE(download.AddTask(Task(server.Url("/new.exe"))));
    ASSERT_TRUE(log.WaitFor(kStarted));
  }
  EXPECT_EQ(log.Events().back(), (Event{kEnded, 0}));
  EXPECT_EQ(Target(), std::nullopt);
}

#if !defined(_WIN32)  // POSIX pipes and links
TEST_F(DownloadTest, AConnectionSlowToStopIsReportedAbandonedAndStillJoined) {
  // The target is a pipe that holds one page and whose reader reads nothing yet: the connection
  // blocks inside a write, where it cannot see the stop.
  const std::filesystem::path fifo = dir / "Veltrop.exe";
  // The reader is opened non-blocking so this open does not wait for a writer. F_SETPIPE_SZ
  // shrinks the pipe and returns the size it really got.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  const std::string body(256 * 1024, 'x');
  LoopbackServer server([&](const RecordedRequest&) { return Reply::Ok(body); });
  CurlDownloadObject download;
  TaskParam task = Task(server.Url("/new.exe"));
  task.stopWait = 100;
  task.receiveBlock = 16384;
  ASSERT_TRUE(download.AddTask(task));
  // The pipe is full while fewer bytes than it holds count as written: a write is under way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 5 ms until the pipe holds capacity bytes while BytesReceived is still below that.
  // The connection is then inside a write, because only written bytes are counted.
  for (int queued = 0;; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
    if (queued == capacity && download.BytesReceived() < capacity) break;
  }
  download.Stop();
  // stopWait of 100 runs out while the write is still blocked, so ConnectionAbandoned is sent and
  // the task has not ended.
  ASSERT_TRUE(log.WaitFor(kAbandoned));
  EXPECT_FALSE(download.WaitForTaskEnd(0));  // still joining its connection

  // Let the connection go: the write completes, it sees the stop and ends; then event 4.
  ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
  char buffer[4096];
  while (::read(reader, buffer, sizeof buffer) > 0) {
  }
  ::close(reader);
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  // The abandoned connection is still joined, so TaskEnded comes after ConnectionAbandoned.
  EXPECT_EQ(log.Events(),
            (std::vector<Event>{
                {kStarted, static_cast<std::int32_t>(body.size())}, {kAbandoned, 0}, {kEnded, 0}}));
  EXPECT_TRUE(download.LastResult().abandoned);
  EXPECT_FALSE(download.LastResult().Complete());
}
#endif

#if !defined(_WIN32)  // POSIX pipes and links
// Opening a FIFO with no reader for writing would normally wait for one. Here the task ends with
// an error naming the target file.
TEST_F(DownloadTest, APipeWithoutReaderAsTargetFailsInsteadOfBlocking) {
  const std::filesystem::path fifo = dir / "Veltrop.exe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  LoopbackServer server([](const RecordedRequest&) { return Reply::Ok("0123456789"); });
  CurlDownloadObject download;
  ASSERT_TRUE(download.AddTask(Task(server.Url("/new.exe"))));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  EXPECT_FALSE(download.LastResult().Complete());
  EXPECT_NE(download.LastResult().error.find("cannot create the target file"), std::string::npos);
}
#endif

#if !defined(_WIN32)  // POSIX pipes and links
// The target is a link to another file. The download fails and the linked file keeps its text.
TEST_F(DownloadTest, ALinkAtTheTargetIsNotFollowed) {
  std::ofstream(dir / "elsewhere") << "someone's file";
  std::filesystem::create_symlink(dir / "elsewhere", dir / "Veltrop.exe");
  LoopbackServer server([](const RecordedRequest&) { return Reply::Ok("0123456789"); });
  CurlDownloadObject download;
  ASSERT_TRUE(download.AddTask(Task(server.Url("/new.exe"))));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  EXPECT_FALSE(download.LastResult().Complete());
  std::ifstream in(dir / "elsewhere");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone's file");
}
#endif

// Wrong kind, empty target, empty URL, ftp and file schemes, a URL without a scheme and an
// unresolvable .invalid host are all refused by AddTask itself. Nothing is sent, no event fires,
// and the object stays idle.
TEST_F(DownloadTest, TasksThatCannotBeAddedSendNoEvent) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Ok("x"); });
  CurlDownloadObject download;
  TaskParam notDownload = Task(server.Url("/"));
  notDownload.kind = 1;
  TaskParam noTarget = Task(server.Url("/"));
  noTarget.target.clear();
  EXPECT_FALSE(download.AddTask(notDownload));
  EXPECT_FALSE(download.AddTask(noTarget));
  for (const std::string& url :
       {std::string(""), std::string("ftp://127.0.0.1/x"), std::string("file:///etc/hostname"),
        std::string("127.0.0.1/x"), std::string("http://quorvel-publisher.invalid/new.exe")}) {
    EXPECT_FALSE(download.AddTask(Task(url))) << url;
  }
  // With no task added, a zero wait reports the object as ended.
  EXPECT_TRUE(download.WaitForTaskEnd(0));
  EXPECT_EQ(log.Events(), std::vector<Event>{});
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(download.BytesReceived(), 0);
}

TEST_F(DownloadTest, FiguresAreReadableWhileASlowTransferRuns) {
  const std::string body(4000, 'z');
  // 500-byte pieces every 20 ms spread 4000 bytes over eight pieces, so the loop below sees the
  // figures in mid-transfer.
  LoopbackServer server([&](const RecordedRequest&) {
    Reply reply = Reply::Ok(body);
    reply.chunkSize = 500;
    reply.chunkDelayMs = 20;
    return reply;
  });
  CurlDownloadObject download;
  ASSERT_TRUE(download.AddTask(Task(server.Url("/slow"))));
  std::int64_t last = 0;
  // Polls every 5 ms. The count read from this thread must never drop, and the speed must never be
  // negative.
  while (!download.WaitForTaskEnd(5)) {
    const std::int64_t now = download.BytesReceived();
    EXPECT_GE(now, last);  // never goes back
    EXPECT_GE(download.CurrentSpeed(), 0.0);
    last = now;
  }
  EXPECT_EQ(download.BytesReceived(), 4000);
  EXPECT_TRUE(download.LastResult().Complete());
  // A second task on the same object.
  ASSERT_TRUE(download.AddTask(Task(server.Url("/again"))));
  ASSERT_TRUE(download.WaitForTaskEnd(30000));
  EXPECT_EQ(Target(), body);
}

}  // namespace
}  // namespace quorvel
