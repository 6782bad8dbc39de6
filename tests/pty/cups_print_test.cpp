// Printing through a real spooler: a private CUPS scheduler in a temporary
// directory, with a cups-pdf queue as its default destination, takes both
// listings from P, and each job must complete as a PDF of the right length.
// Where that cannot be set up (not root, CUPS or cups-pdf or poppler not
// installed) the test is skipped with the reason.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/launch.h"
#include "tests/support/pty_session.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/system_command.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::int32_t kMark = 2718;

// cups-pdf reads its settings only from here (cups-pdf-QUEUE.conf for a
// queue of that name), so the queue's own file is written there for the test
// and removed again.
const fs::path kCupsPdfConfigDir = "/etc/cups";

// Where Debian and other systems keep the scheduler's backends and filters,
// and the cups-pdf printer description.
const std::vector<fs::path> kServerBinDirs = {"/usr/lib/cups", "/usr/libexec/cups"};
const std::vector<fs::path> kCupsPdfPpds = {
    "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd",
    "/usr/share/cups/model/CUPS-PDF_opt.ppd", "/usr/share/cups/model/CUPS-PDF_noopt.ppd"};

std::optional<fs::path> FirstExisting(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates) {
    if (fs::exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> ServerBin() {
  for (const auto& dir : kServerBinDirs) {
    if (fs::exists(dir / "backend" / "cups-pdf")) return dir;
  }
  return std::nullopt;
}

// Why a private spooler cannot run here, or empty when it can.
std::string WhyNoSpooler() {
  if (geteuid() != 0) return "needs root: the cups-pdf backend runs only as root";
  for (const char* tool : {"cupsd", "lp", "lpstat", "lpadmin", "pdfinfo"}) {
    if (!FindTool(tool))
      return std::string(tool) + " is not installed (cups, cups-bsd, poppler-utils)";
  }
  if (!ServerBin()) return "the cups-pdf backend is not installed (printer-driver-cups-pdf)";
  if (!FirstExisting(kCupsPdfPpds)) return "the cups-pdf printer description is not installed";
  if (access(kCupsPdfConfigDir.c_str(), W_OK) != 0) {
    return kCupsPdfConfigDir.string() +
           " is not writable: cups-pdf takes its settings only from there";
  }
  return {};
}

// A cupsd of its own: configuration, socket, spool, logs and PDF output all in
// one temporary directory; stopped, with everything it started, when it goes.
class PrivateSpooler {
 public:
  explicit PrivateSpooler(const fs::path& root)
      : root_(root),
        queue_("quavtest" + std::to_string(getpid()) + "x" + std::to_string(Random())) {}

  ~PrivateSpooler() { Stop(); }
  PrivateSpooler(const PrivateSpooler&) = delete;
  PrivateSpooler& operator=(const PrivateSpooler&) = delete;

  // Starts the scheduler and adds the queue as its default destination;
  // the reason when a step failed, else empty.
  std::string Start() {
    // Filters run as the scheduler's unprivileged user and must reach the
    // spool and the temporary directory.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* dir : {"etc", "spool", "tmp", "cache", "state", "log", "pdf", "pdf-spool"}) {
      fs::create_directory(root_ / dir);
    }
    fs::permissions(root_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
    const fs::path serverBin = *ServerBin();
    WriteFileBytes(root_ / "etc" / "cups-files.conf",
                   "ServerRoot " + Path("etc") + "\nServerBin " + serverBin.string() +
                       "\nRequestRoot " + Path("spool") + "\nTempDir " + Path("tmp") +
                       "\nCacheDir " + Path("cache") + "\nStateDir " + Path("state") +
                       "\nErrorLog " + Path("log/error_log") + "\nAccessLog " +
                       Path("log/access_log") + "\nPageLog " + Path("log/page_log") +
                       "\nPrintcap " + Path("printcap") + "\nSystemGroup root\n");
    WriteFileBytes(root_ / "etc" / "cupsd.conf",
                   "LogLevel info\nListen " + Socket() +
                       "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                       // A failed job is aborted rather than left waiting on a stopped queue,
                       // and its document stays in the spool to be compared.
                       "ErrorPolicy abort-job\nPreserveJobFiles Yes\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                       "</Policy>\n");
    cupsPdfConfig_ = kCupsPdfConfigDir / ("cups-pdf-" + queue_ + ".conf");
    // Label 1: each PDF is named after its job id.
    WriteFileBytes(cupsPdfConfig_, "Out " + Path("pdf") + "\nAnonDirName " + Path("pdf") +
                                       "\nSpool " + Path("pdf-spool") + "\nLog " + Path("log") +
                                       "\nGSTmp " + Path("tmp") + "\nGrp root\nLabel 1\n");

    const std::string cupsd = *FindTool("cupsd");
    const std::string config = Path("etc/cupsd.conf");
    const std::string files = Path("etc/cups-files.conf");
    const std::string output = Path("log/cupsd.out");
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return "cannot open " + output;
    Launch launch;
    launch.program = cupsd;
    launch.args = {"-f", "-c", config, "-s", files};
    launch.output = out;
    launch.errors = out;
    // One process group: the scheduler and all it starts.
    launch.inChild = [] { return setpgid(0, 0) == 0 ? 0 : 125; };
    try {
      pid_ = LaunchProcess(launch);
    } catch (const std::runtime_error& error) {
      close(out);
      return error.what();
    }
    close(out);
    setpgid(pid_, pid_);

    const auto deadline = std::chrono::steady_clock::now() + 15s;
    for (;;) {
      const CommandResult running = RunCommand({"lpstat", "-r"}, ClientEnv(), 10s);
      if (running.out == "scheduler is running\n") break;
      if (std::chrono::steady_clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) == pid_) {
        return "cupsd did not start: " + Log("log/cupsd.out") + Log("log/error_log");
      }
      std::this_thread::sleep_for(100ms);
    }
    // A4 whatever the system's paper size, so the page count below holds.
    const CommandResult added =
        RunCommand({"lpadmin", "-p", queue_, "-E", "-v", "cups-pdf:/" + queue_, "-P",
                    FirstExisting(kCupsPdfPpds)->string(), "-o", "PageSize=A4"},
                   ClientEnv());
    if (added.status != 0) return "lpadmin -p failed: " + added.err;
    const CommandResult standard = RunCommand({"lpadmin", "-d", queue_}, ClientEnv());
    if (standard.status != 0) return "lpadmin -d failed: " + standard.err;
    return {};
  }

  // What a client of this scheduler needs in its environment.
  std::map<std::string, std::string> ClientEnv() const {
    return {{"CUPS_SERVER", Socket()}, {"HOME", Path("tmp")}, {"LC_ALL", "C"}};
  }
  const std::string& Queue() const { return queue_; }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  std::string Log(const std::string& name) const {
    std::error_code ignored;
    return fs::exists(root_ / name, ignored) ? ReadFileBytes(root_ / name) : std::string();
  }

 private:
  static unsigned Random() { return std::random_device{}() % 100000; }
  std::string Socket() const { return Path("cups.sock"); }

  void Stop() {
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(-pid_, SIGKILL);
          waitpid(pid_, nullptr, 0);
          break;
        }
        std::this_thread::sleep_for(20ms);
      }
      kill(-pid_, SIGKILL);  // anything of its group that outlived it
      pid_ = -1;
    }
    if (!cupsPdfConfig_.empty()) {
      std::error_code ignored;
      fs::remove(cupsPdfConfig_, ignored);
    }
  }

  fs::path root_;
  std::string queue_;
  fs::path cupsPdfConfig_;
  pid_t pid_ = -1;
};

// The list as the spooler receives it: LF line ends, no screen pauses.
std::string SpooledList(const std::vector<std::string>& songLines, const std::vector<int>& counts) {
  std::string text =
      "\n\n  Quavrel Songlist.  Filename: Songs.dat\n   Song# Lvl    Title\n"
      "   -------------------------------------------\n";
  for (const auto& line : songLines) text += line + "\n";
  text +=
      "\n   -------------------------------------------\n"
      "     Report:  Number of songs in each level.\n";
  const char* labels[] = {
      "                 Beginner: ", "             Intermediate: ", "                 Advanced: ",
      "                   Expert: ", "                    Bonus: "};
  for (std::size_t level = 0; level < 5; ++level) {
    text += labels[level] + std::to_string(counts[level]) + "\n";
  }
  return text;
}

std::string SongLine(int number, char level, const std::string& title) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.append(4 - digits.size(), ' ');
  return "     " + digits + std::string(1, level) + " " + title;
}

// The job ids `lpstat -W completed` lists for the queue.
std::vector<int> CompletedJobs(const PrivateSpooler& spooler) {
  const CommandResult listed =
      RunCommand({"lpstat", "-W", "completed", "-o", spooler.Queue()}, spooler.ClientEnv());
  std::vector<int> jobs;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = spooler.Queue() + "-";
    if (line.rfind(prefix, 0) != 0) continue;
    jobs.push_back(std::atoi(line.c_str() + prefix.size()));
  }
  std::sort(jobs.begin(), jobs.end());
  return jobs;
}

// cups-pdf labels each file with its job id, before or after the title
// depending on its version and settings.
std::optional<fs::path> PdfOfJob(const PrivateSpooler& spooler, int job) {
  const std::string before = "job_" + std::to_string(job) + "-";
  const std::string after = "-job_" + std::to_string(job);
  for (const auto& entry : fs::directory_iterator(spooler.Path("pdf"))) {
    if (entry.path().extension() != ".pdf") continue;
    const std::string stem = entry.path().stem().string();
    if (stem.rfind(before, 0) == 0 || stem.ends_with(after)) return entry.path();
  }
  return std::nullopt;
}

// The names under `dir`, for a failure message.
std::string Listing(const fs::path& dir) {
  std::string names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names += " " + entry.path().string();
  return names;
}

class CupsPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = WhyNoSpooler();
    if (!why.empty()) GTEST_SKIP() << why;
    // The default destination is what lp must find, not one named for it.
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    spooler_.emplace(spoolRoot_.Path());
    const std::string failed = spooler_->Start();
    ASSERT_EQ(failed, "") << spooler_->Log("log/error_log");
  }

  TempDir spoolRoot_;
  std::optional<PrivateSpooler> spooler_;
};

TEST_F(CupsPrintTest, NumericAndAlphabeticalListsPrintAsCompletedPdfJobs) {
  // 150 songs give 163 lines: three pages at texttopdf's 6 lines an inch on A4
  // for any margins between none and an inch and a half at top and bottom
  // (55 to 70 lines a page).
  TempDir dir;
  const std::vector<std::string> words = {"Velvet",  "Copper",  "Harbour", "Lantern", "Meadow",
                                          "Thistle", "Granite", "Saffron", "Willow",  "Ember"};
  std::vector<SongFixture> songs;
  std::vector<std::pair<std::string, std::string>> byTitle;  // title, its line
  std::vector<std::string> numeric;
  std::vector<int> counts(5, 0);
  for (int k = 1; k <= 150; ++k) {
    const char level = static_cast<char>('1' + (k * 7) % 5);
    const std::string title =
        words[static_cast<std::size_t>((k * 3) % 10)] + " Road " + std::to_string(151 - k);
    songs.push_back({level, title});
    numeric.push_back(SongLine(k, level, title));
    byTitle.emplace_back(title, numeric.back());
    ++counts[static_cast<std::size_t>(level - '1')];
  }
  std::sort(byTitle.begin(), byTitle.end());
  std::vector<std::string> alphabetical;
  for (const auto& [title, line] : byTitle) alphabetical.push_back(line);
  WriteConfig(dir.Path(), kMark);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(kMark, songs));

  PtyOptions options;
  options.env["CUPS_SERVER"] = spooler_->ClientEnv().at("CUPS_SERVER");
  options.env["HOME"] = dir.Path().string();
  options.env["PATH"] = "/usr/bin:/bin";
  PtySession session(dir.Path(), {"QUAV.CFG"}, options);
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  for (const char order : {'N', 'A'}) {
    const std::size_t before = session.Output().size();
    session.Send(std::string("2") + order);
    ASSERT_TRUE(session.WaitFor("<S/P> ", 5s, before));
    session.Send("P");
    ASSERT_TRUE(session.WaitFor("        <Any key to Continue>", 30s, before)) << session.Output();
    const std::size_t printed = session.Output().size();
    session.Send("x");
    ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n", 5s, printed));
  }
  session.Send("4");
  EXPECT_EQ(session.WaitExit(), 0);
  const std::string listing = "Press N for numeric or A for alphabetical order\r\n";
  const std::string printing =
      "Print to <S>creen or <P>rinter? <S/P> Printing Songlist.... Done.\r\n"
      "        <Any key to Continue>";
  EXPECT_EQ(session.Output(), kMenu + listing + printing + kMenu + listing +
                                  "sorting songlist....\r\n" + printing + kMenu);

  // Both jobs through the filters and the backend.
  std::vector<int> jobs;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while ((jobs = CompletedJobs(*spooler_)).size() < 2 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(jobs.size(), 2u) << spooler_->Log("log/error_log");
  const std::string log = spooler_->Log("log/error_log");
  const std::vector<std::string>* expected[] = {&numeric, &alphabetical};
  for (std::size_t k = 0; k < 2; ++k) {
    const int job = jobs[k];
    SCOPED_TRACE("job " + std::to_string(job));
    // Completed, not aborted or cancelled (which lpstat lists as done too).
    EXPECT_NE(log.find("[Job " + std::to_string(job) + "] Job completed."), std::string::npos)
        << log;
    char spooled[32];
    std::snprintf(spooled, sizeof spooled, "d%05d-001", job);
    EXPECT_EQ(ReadFileBytes(fs::path(spooler_->Path("spool")) / spooled),
              SpooledList(*expected[k], counts));
    const std::optional<fs::path> pdf = PdfOfJob(*spooler_, job);
    ASSERT_TRUE(pdf.has_value()) << "no PDF for the job in " << spooler_->Path("pdf") << ":"
                                 << Listing(spooler_->Path("pdf")) << "\n"
                                 << log;
    const CommandResult info = RunCommand({"pdfinfo", pdf->string()});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::size_t pages = info.out.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info.out;
    EXPECT_EQ(std::atoi(info.out.c_str() + pages + 6), 3) << info.out;
  }
}

}  // namespace
}  // namespace quav::test
