// import on the command line: its options turned into the import's request
// (usecases/import_songs.h), and the outcome in quavsongs's words: each
// problem as FILE:LINE: message, with the option that mends it.

#include <memory>
#include <optional>

#include "interchange/song_fields.h"
#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/open_flags.h"
#include "platform/text/message_text.h"
#include "quavsongs/backup_line.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/descriptor_source.h"
#include "quavsongs/format_choice.h"
#include "quavsongs/header_mark.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/stand_in_line.h"
#include "quavsongs/subcommands.h"
#include "songfile/song_record.h"
#include "usecases/import_songs.h"

namespace quav {
namespace {

// Takes the place of a quoted path in messages, so a problem in the third line of piped input is
// reported as (standard input):3: and then the message.
const char kStandardInputName[] = "(standard input)";

// The import file, or standard input for "-".
class ImportInput {
 public:
  // Borrows the caller's standard input for "-"; any other path is opened here and closed by the
  // destructor. A file really called - can still be read as ./-, since the comparison is with the
  // bare dash.
  ImportInput(FileSystem& files, const std::string& path, ByteSource& standardInput)
      : files_(files) {
    if (path == "-") {
      name_ = kStandardInputName;
      source_ = &standardInput;
      return;
    }
    name_ = QuotedForMessage(path);
    // Open reports failure as a negative errno value, which is why the sign is turned before
    // raising: -2 becomes 2, ENOENT.
    fd_ = files.Open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd_ < 0) RaiseForErrno(-fd_, name_);
    own_ = std::make_unique<DescriptorSource>(files, fd_, name_);
    source_ = own_.get();
  }
  ~ImportInput() {
    // Standard input leaves fd_ at -1, so a descriptor this object did not open is not closed by
    // it.
    if (fd_ >= 0) files_.Close(fd_);
  }
  // A copy would close the same descriptor a second time, and its source_ would point into the
  // other object's own_.
  ImportInput(const ImportInput&) = delete;
  ImportInput& operator=(const ImportInput&) = delete;

  ByteSource& Source() { return *source_; }
  const std::string& Name() const { return name_; }

 private:
  FileSystem& files_;
  std::string name_;
  int fd_ = -1;
  // Empty when reading standard input; source_ is what the reading goes through in both cases.
  std::unique_ptr<DescriptorSource> own_;
  // Points at own_ or at the caller's standard input, which must then outlive this object.
  ByteSource* source_ = nullptr;
};

// The advice a problem ends with on the command line.
std::string AdviceFor(const ImportProblem& problem) {
  // The codes without advice are listed rather than left to a default, so a compiler that checks
  // enum switches can point here when a code is added.
  switch (problem.code) {
    case ImportProblemCode::kNotUtf8:
      return ProblemAdvice(InputProblemKind::kInvalidUtf8, TextOrigin::kFile);
    case ImportProblemCode::kNoCp437Form:
      return ProblemAdvice(InputProblemKind::kNoCp437Form, TextOrigin::kFile);
    case ImportProblemCode::kUnknownColumn:
      return ProblemAdvice(InputProblemKind::kUnknownColumn, TextOrigin::kFile, problem.column);
    case ImportProblemCode::kForm:
    case ImportProblemCode::kField:
    case ImportProblemCode::kTooManySongs:
    case ImportProblemCode::kNoSongs: break;
  }
  // Empty rather than absent, so that ProblemLine can append the result without asking.
  return {};
}

std::string ProblemLine(const std::string& inputName, const ImportProblem& problem) {
  // Having no songs is a matter of the whole input, not of one row, so this line carries no line
  // number and has its own wording.
  if (problem.code == ImportProblemCode::kNoSongs) {
    return std::string(kProgramPrefix) + inputName +
           ": no songs to import, and --replace would leave SONGS.DAT with none "
           "(--allow-empty does that)\n";
  }
  return std::string(kProgramPrefix) + inputName + ":" + std::to_string(problem.line) + ": " +
         problem.message + AdviceFor(problem) + "\n";
}

}  // namespace

// Returns 0 after an import and 1 when the input is rejected or the song file changed meanwhile.
// The stops that throw BulkFailure become a message and status 1 in RunCommand.
int ImportSongs(FileSystem& files, const ImportOptions& options, ByteSource& standardInput,
                TextSink& out, TextSink& err) {
  ImportRequest request;
  request.locations = kBulkLocations;
  request.headerMark = ChosenHeaderMark(files, options.markChoice);
  request.format = ChosenFormat(options.format, options.inputPath, FormatUse::kReading);
  // Declared outside the lambda because the input must outlive the call that opens it: its name is
  // needed again for the problem lines.
  std::optional<ImportInput> input;
  // The input is opened when the import asks for it, not while the request is being filled. The
  // lambda holds references to locals, so the request must not be used after this function
  // returns.
  request.openInput = [&]() -> ByteSource& {
    return input.emplace(files, options.inputPath, standardInput).Source();
  };
  request.encoding = options.encoding;
  request.delimiter = options.delimiter;
  request.lossy = options.lossy;
  request.ignoredColumns = options.ignoredColumns;
  request.replace = options.replace;
  request.allowEmpty = options.allowEmpty;
  request.keepBackup = !options.noBackup;
  request.expectedFileTag = options.expectedFileTag;
  request.by = "quavsongs import";

  const ImportOutcome outcome = ImportSongsFrom(files, request);
  // kImported alone leaves this switch; the other stops throw or return, so what follows it can
  // rely on songs having been stored.
  switch (outcome.stop) {
    case ImportStop::kImported: break;
    case ImportStop::kNoHeader: throw BulkFailure{NoHeaderProblem(outcome.sizeBytes)};
    case ImportStop::kNoSongFile:
      throw BulkFailure{MissingSongFileProblem() +
                        "; --mark or --config gives the header for a new one"};
    case ImportStop::kNoRoomNow:
      throw BulkFailure{"SONGS.DAT now holds " + Counted(outcome.songsNow, "song", "songs") +
                        " and " + Counted(outcome.accepted, "song", "songs") +
                        " more do not fit (" + std::to_string(kMaxSongs) +
                        " in all); nothing imported"};
    case ImportStop::kFileChanged:
      err.Write(std::string(kProgramPrefix) +
                "SONGS.DAT was changed since it was read; nothing changed\n");
      return 1;
    case ImportStop::kProblems: {
      for (const ImportProblem& problem : outcome.problems) {
        // Needs input to hold a value, so kProblems may be reported only after openInput has been
        // called.
        err.Write(ProblemLine(input->Name(), problem));
      }
      // The count can exceed the list: with 120 problems and 100 of them listed, the loop prints
      // 100 lines and the next one tells of 20 more problems.
      const std::int64_t listed = static_cast<std::int64_t>(outcome.problems.size());
      if (outcome.problemCount > listed) {
        err.Write(std::string(kProgramPrefix) +
                  Counted(outcome.problemCount - listed, "more problem", "more problems") + "\n");
      }
      // Every rejection ends with what is left as it was.
      err.Write(std::string(kProgramPrefix) + "nothing changed; " +
                (outcome.songFileFound
                     ? "SONGS.DAT holds " + Counted(outcome.songsBefore, "song", "songs")
                     : std::string("there is no SONGS.DAT")) +
                "\n");
      return 1;
    }
  }
  if (outcome.droppedTailBytes != 0) {
    // As a delete does: only whole records are copied.
    err.Write(std::string(kProgramPrefix) + "warning: the partial record of " +
              std::to_string(outcome.droppedTailBytes) +
              " bytes at the end of SONGS.DAT was dropped\n");
  }
  // Begins with the semicolon because it is joined to either of the two result lines below.
  const std::string now =
      "; SONGS.DAT now holds " + Counted(outcome.songsNow, "song", "songs") + "\n";
  // With --replace but no earlier SONGS.DAT there was nothing to replace, so the result is worded
  // as a plain import. Replacing 12 songs by 15 reads: replaced 12 songs with 15; SONGS.DAT now
  // holds 15 songs.
  if (options.replace && outcome.songFileFound) {
    out.Write("replaced " + Counted(outcome.replaced, "song", "songs") + " with " +
              std::to_string(outcome.accepted) + now);
  } else {
    out.Write("imported " + Counted(outcome.accepted, "song", "songs") + now);
  }
  if (outcome.backup) out.Write(BackupLine(*outcome.backup));
  err.Write(StandInLine(outcome.standIns));
  return 0;
}

}  // namespace quav
