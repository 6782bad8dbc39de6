# The command-line and web suites of this build run against the Windows
# quavsongs.exe under Wine: the tests' launcher starts the program that
# QUAV_QUAVSONGS names through the words of QUAV_QUAVSONGS_WRAPPER
# (tests/support/launch.h), here Wine in the run's prefix with its one
# wineserver (wine_session.sh). Left out by the filters, each for a reason of
# Windows itself (docs/windows.md lists them):
set(cli_cases_not_on_windows
    # POSIX permission bits: Windows keeps a read-only attribute only.
    QuavsongsRepairTest.RewritesAnotherInodeKeepingPermissions
    # A symbolic link as SONGS.DAT: the Windows build follows links, and does
    # not put the new file at the link's end.
    QuavsongsImportTest.TheNewFileKeepsThePermissionsAndTheLink
    QuavsongsImportTest.BackupOfALinkedFileLiesBesideItsTarget
    HistoryTest.AChangeThroughALinkIsRecordedBesideTheFileItLeadsTo
    # A byte that is not UTF-8 in an argument: Windows hands a program its
    # command line through UTF-16, where such a byte has become U+FFFD.
    Table/SongRefusalTest.SaysWhyInOneLineAndChangesNothing/InvalidUtf8Argument
    Table/SongRefusalTest.SaysWhyInOneLineAndChangesNothing/FindInvalidUtf8
    # The Linux quavedit beside the Windows quavsongs in one folder: their
    # locks (flock, a named mutex) are two locks, and neither sees the other.
    ConcurrentImportTest.ImportsAndQuaveditAddsAtOnceLoseNothing)
# The web suites that start `quavsongs serve`; the in-process ones test
# nothing of the Windows build.
set(web_suites_on_a_socket
    ServeApiTest.* ServeStartTest.* ServeNoSongFileTest.* ServeKillTest.* ServeLoadTest.*
    ServeStandardsTest.* ImportRaceTest.* HostileClientTest.* ServeDescriptorsTest.*
    ServeMemoryTest.* FailedCallAnswers*.* HistoryApiTest.* HistoryApiMadeFileTest.*)
set(web_cases_not_on_windows
    # SIGTERM: Windows has no such signal (Ctrl-C is tested by windows_serve).
    ServeApiTest.SigtermOrSigintEndsTheServerWithStatusZero
    ServeLoadTest.TwoHundredReadersAndTwentyWritersLoseNothing
    HostileClientTest.SigtermDoesNotWaitForAnotherProgramsLock
    # The test holds the folder's lock with flock; the Windows build's lock
    # is a named mutex, which flock does not take.
    HostileClientTest.AnotherProgramsLockHoldsNoNetworkThreadAndEndsIn503
    # Limits set by setrlimit before exec (open files, address space), which
    # Wine's own start-up does not survive or Windows does not have.
    ServeDescriptorsTest.OutOfFileDescriptorsTheAcceptLoopWaitsInsteadOfSpinning
    ServeMemoryTest.AnExceptionOtherThanARunTimeErrorIsThatRequestsAnswer
    ServeMemoryTest.ASearchOfAHugeDamagedFileReservesNoRoomForSongsItDoesNotList)
list(JOIN cli_cases_not_on_windows ":" cli_excluded)
list(JOIN web_suites_on_a_socket ":" web_included)
list(JOIN web_cases_not_on_windows ":" web_excluded)

set(windows_build ${CMAKE_BINARY_DIR}/windows)
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
# WINEDEBUG as tests/windows/CMakeLists.txt sets it: only the errors of a
# start that Wine itself failed are shown.
set(wine_wrapper "/usr/bin/env WINEPREFIX=${wine_prefix} WINEDEBUG=-all,err+virtual WINEDLLOVERRIDES=mscoree,mshtml= ${QUAV_WINE_PROGRAM}")
add_test(NAME windows_cli_suite_under_wine
  COMMAND env QUAV_QUAVSONGS=${windows_build}/quavsongs.exe "QUAV_QUAVSONGS_WRAPPER=${wine_wrapper}"
          $<TARGET_FILE:cli_tests> --gtest_brief=1 --gtest_filter=-${cli_excluded})
add_test(NAME windows_web_suite_under_wine
  COMMAND env QUAV_QUAVSONGS=${windows_build}/quavsongs.exe "QUAV_QUAVSONGS_WRAPPER=${wine_wrapper}"
          $<TARGET_FILE:web_tests> --gtest_brief=1 --gtest_filter=${web_included}-${web_excluded})
set_tests_properties(windows_cli_suite_under_wine windows_web_suite_under_wine PROPERTIES
  FIXTURES_REQUIRED "wine;windows_build" TIMEOUT 600 LABELS "windows;${quav_release_only}")
