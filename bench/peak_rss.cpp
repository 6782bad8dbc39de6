// peak_rss INPUT OUTPUT PROGRAM [ARGS...]: runs PROGRAM with standard input
// from INPUT and standard output and error to OUTPUT, then prints
// "<peak resident KiB> <exit status> <wall seconds>".
//
// The benchmark process is large; a child forked from it would carry its
// resident size into the figure. This small process forks the program
// instead, so the figure is the program's own.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: peak_rss INPUT OUTPUT PROGRAM [ARGS...]\n");
    return 2;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) return 3;
  if (child == 0) {
    const int input = open(argv[1], O_RDONLY);
    const int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0) _exit(126);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    execvp(argv[3], argv + 3);  // a program without a slash is looked for on PATH
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 3;
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%ld %d %.6f\n", usage.ru_maxrss, code, seconds);
  return 0;
}
