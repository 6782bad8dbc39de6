/*
 * Runs the web editor's server from start to stop and turns failures into exit status 1. The
 * header mark is settled first, then the server listens, and only then is the context built: the
 * waiting file system, a new token, the served names and the mark. The request callbacks share
 * that one context for the whole run.
 */
#include "quavsongs/serve_command.h"

#include <stdexcept>

#include "platform/files/system_services.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/header_mark.h"
#include "web/access_token.h"
#include "web/editor_context.h"
#include "web/http_server.h"
#include "web/lock_wait.h"
#include "web/memory_reuse.h"
#include "web/request_handler.h"

namespace quav {

int ServeSongs(FileSystem& files, const ServeOptions& options, TextSink& out, TextSink& err) {
  std::optional<std::int32_t> mark;
  try {
    mark = ChosenHeaderMark(files, options.markChoice);
  } catch (const BulkFailure& failure) {
    err.Write(std::string(kProgramPrefix) + failure.what + "\n");
    return 1;
  }
  // A client that goes away mid-answer is an error of that write, not a signal.
  ReportBrokenPipesAsErrors();
  KeepFreedMemoryForReuse();
  try {
    HttpServer server(options.bind, options.port, ServerLimits{}, true);
    LockWaitingFiles requestFiles(files, kLockWait);
    // The names need server.Port(), so the server must exist first. The callbacks hold the context
    // and requestFiles by reference; both stay alive until Run has returned.
    const EditorContext context{requestFiles, NewAccessToken(),
                                ServedNames(options.bind, server.Port()), mark};
    out.Write(context.names.BaseUrl() + "#t=" + context.token + "\n");
    out.Flush();
    server.Run({
        .fromHeader =
            [&context](const HttpRequest& header) { return AnswerFromHeader(context, header); },
        .answer =
            [&context](const HttpRequest& request) { return HandleRequest(context, request); },
        .stopping = [&requestFiles] { requestFiles.GiveUp(); },
    });
  } catch (const std::runtime_error& error) {
    err.Write(std::string(kProgramPrefix) + error.what() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace quav
