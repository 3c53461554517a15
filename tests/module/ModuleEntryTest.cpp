// Module entry and the Windows layer: the module entry trigger, LoadLibraryA
// and GetProcAddress, the connection to the host core library, and process
// detach (in this process and at the real unload, in a child process).
#include <telmur/SDK.h>

#include <Halvoran/HostAPI.h>
#include <telmur_api.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "module/ModuleEntry.h"
#include "platform/win32/Win32.h"

namespace {

namespace fs = std::filesystem;

std::string libDir() {
    // fs::canonical makes the configured folder absolute and resolves symbolic links, so the text
    // can be compared exactly with what win32::libraryPath answers. It throws when the folder does
    // not exist.
    return fs::canonical(TELMUR_LIB_DIR).string();
}

fs::path scratchDir(const std::string& name) {
    const char* tmp = std::getenv("TELMUR_TEST_TMP");
    // TELMUR_TEST_TMP takes precedence over the system's temporary folder. The process id keeps
    // parallel runs apart: "cwd" in process 4711 gives module-cwd-4711. Removing the folder is
    // left to the caller.
    fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().string()) /
                   ("module-" + name + "-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

// --- Windows layer ---------------------------------------------------------

TEST(Win32, LoadLibraryTakesOnlyModuleNamesFromTheLoadersFolder) {
    struct Case {
        const char* name;
        bool loads;
    };
    // Only a bare name with a .dll ending, in either case, may load. The last three rows name a
    // library that does exist, so it is the path in front that makes them fail.
    const Case cases[] = {
        {"HalvoranCore.dll", true},
        {"HalvoranCore.DLL", true},
        {"telmurSDK.dll", true},
        {"NoSuchModule.dll", false},
        {"HalvoranCore", false},
        {"HalvoranCore.so", false},
        {"libHalvoranCore.so", false},
        {".dll", false},
        {"", false},
        {nullptr, false},
        {"lib/HalvoranCore.dll", false},
        {"..\\lib\\HalvoranCore.dll", false},
        {"/usr/lib/HalvoranCore.dll", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const HMODULE module = LoadLibraryA(c.name);
        EXPECT_EQ(module != nullptr, c.loads) << win32::lastError();
        // A failed load has to leave a text behind; after a successful one nothing is asked of
        // lastError.
        if (!c.loads) {
            EXPECT_STRNE(win32::lastError(), "");
        }
    }
    EXPECT_EQ(win32::libraryPath("HalvoranCore.dll"), libDir() + "/libHalvoranCore.so");
    // A refused name maps to an empty path, whereas a well-formed name maps to a path even if no
    // such library exists.
    EXPECT_EQ(win32::libraryPath("a/b.dll"), "");
}

TEST(Win32, LoadLibraryNeverLooksInTheCurrentDirectory) {
    const fs::path dir = scratchDir("cwd");
    // The copy is a real library under a name the loader's folder does not have, so the load could
    // succeed only by searching the current directory.
    fs::copy_file(libDir() + "/libHalvoranCore.so", dir / "libCwdOnly.so",
                  fs::copy_options::overwrite_existing);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    const HMODULE module = LoadLibraryA("CwdOnly.dll");
    // Asked while the scratch folder is still current, so that a path depending on the current
    // directory would show up in the comparison below.
    const std::string tried = win32::libraryPath("CwdOnly.dll");
    // The current directory belongs to the whole process. It is put back before the checks, so a
    // failing check cannot leave later tests in a removed folder.
    fs::current_path(previous);
    fs::remove_all(dir);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(tried, libDir() + "/libCwdOnly.so");
}

TEST(Win32, GetProcAddressFindsExports) {
    const HMODULE core = LoadLibraryA("HalvoranCore.dll");
    ASSERT_NE(core, nullptr) << win32::lastError();
    const FARPROC entry = GetProcAddress(core, "getQuendarAPI");
    // The right side is the function this program is linked against. Equal addresses show that the
    // handle stands for that same loaded library and not for a second copy with its own state.
    EXPECT_EQ(reinterpret_cast<void*>(entry), reinterpret_cast<void*>(&getQuendarAPI));
    EXPECT_EQ(GetProcAddress(core, "noSuchExport"), nullptr);
    EXPECT_STRNE(win32::lastError(), "");
    EXPECT_EQ(GetProcAddress(nullptr, "getQuendarAPI"), nullptr);
    EXPECT_EQ(GetProcAddress(core, nullptr), nullptr);
}

// Kept at file scope because recordingEntry is handed over as a plain function and has no object
// to record into.
std::vector<DWORD> s_reasons;

BOOL recordingEntry(HINSTANCE instance, DWORD reason, LPVOID) {
    EXPECT_EQ(instance, win32::moduleInstance());
    s_reasons.push_back(reason);
    return TRUE;
}

TEST(Win32, ModuleEntryAttachesWhenBuiltAndDetachesWhenDestroyed) {
    s_reasons.clear();
    {
        win32::ModuleEntry entry(&recordingEntry);
        EXPECT_EQ(s_reasons, std::vector<DWORD>{DLL_PROCESS_ATTACH});
    }
    // The inner block has ended the entry's life, so the detach is already recorded here. The
    // extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(s_reasons, (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));
    EXPECT_NE(win32::moduleInstance(), nullptr);
}

// --- Connection to the host ------------------------------------------------

TEST(ModuleEntry, ConnectHostAnswersTheCoreLibrarysObject) {
    ::testing::internal::CaptureStderr();
    HostAPI* host = TELMUR_Module::connectHost("HalvoranCore.dll", "getQuendarAPI");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(host, getQuendarAPI());
    EXPECT_EQ(TELMUR_hostAPI(), getQuendarAPI());
}

TEST(ModuleEntry, MissingCoreLibraryOrExportIsReportedWithThePathTried) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TELMUR_Module::connectHost("NoSuchCore.dll", "getQuendarAPI"), nullptr);
    // Fetching the text also ends the capture, which is why a new one is started before the second
    // call.
    const std::string missingLibrary = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(missingLibrary.find(libDir() + "/libNoSuchCore.so"), std::string::npos)
        << missingLibrary;
    EXPECT_NE(missingLibrary.find("cannot load the host core library"), std::string::npos);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TELMUR_Module::connectHost("HalvoranCore.dll", "noSuchExport"), nullptr);
    const std::string missingExport = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(missingExport.find(libDir() + "/libHalvoranCore.so"), std::string::npos)
        << missingExport;
    EXPECT_NE(missingExport.find("\"noSuchExport\""), std::string::npos);
}

// --- Process detach --------------------------------------------------------

struct SDKCalls {
    // The initialisers read the counters at construction, so each object is a snapshot. Two
    // snapshots compare equal when neither counter moved between them.
    int initialise = telmur_api::testing::initialiseCalls();
    int terminate = telmur_api::testing::terminateCalls();
    bool operator==(const SDKCalls&) const = default;
};

TEST(ModuleEntry, ThreadNotificationsAndDetachWithoutALoadedFileDoNothing) {
    TELMUR_Core::finalize(); // in case an earlier test of this process loaded a file
    ASSERT_FALSE(TELMUR_Core::isInitialized());
    // Taken after finalize, so that a Terminate call made there is not counted against the
    // notifications below.
    const SDKCalls before;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DllMain(win32::moduleInstance(), DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(DllMain(win32::moduleInstance(), DLL_THREAD_DETACH, nullptr), TRUE);
    EXPECT_EQ(DllMain(win32::moduleInstance(), DLL_PROCESS_DETACH, nullptr), TRUE);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(SDKCalls(), before);
}

// Runs body in a child process with standard output and error in a pipe, then
// lets the child exit normally: the loader's static objects are destroyed,
// which is its process detach. Answers what the child printed.
std::string printedByChildAtExit(const std::function<void()>& body, int& status) {
    int fds[2];
    // On this return status keeps the caller's value, and the non-empty text makes the callers'
    // checks on the output fail.
    if (pipe(fds) != 0)
        return "pipe failed";
    // fork copies unwritten stdio buffers. Without this flush the child would write the parent's
    // pending output into the pipe at exit, and it would be taken for the child's own.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        // Whatever body changes, such as an armed Terminate failure, stays in the child and does
        // not reach later tests.
        body();
        // exit, unlike _exit, runs static destructors and flushes stdio, and it keeps the child
        // from returning into the test runner.
        std::exit(0);
    }
    // The parent has to give up its own write end first; otherwise read would never report the end
    // of the data and the loop would hang.
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    // Waiting comes after reading: a child that fills the pipe would block on its write while the
    // parent waited for it to exit.
    waitpid(pid, &status, 0);
    return out;
}

TEST(ModuleUnload, WithoutALoadedFileMakesNoSDKCallAndPrintsNothing) {
    TELMUR_Core::finalize(); // the child starts as a process that never loaded a file
    ASSERT_FALSE(TELMUR_Core::isInitialized());
    int status = -1;
    const std::string printed = printedByChildAtExit(
        [] {
            // A Terminate call at unload would fail and print "Finalization errors:".
            telmur_api::testing::failNextTerminate(7);
        },
        status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(printed, "");
}

TEST(ModuleUnload, AfterALoadTerminatesTheSDKAndPrintsAFailure) {
    const fs::path dir = scratchDir("unload");
    const fs::path file = dir / "empty-document.xml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the child opens it.
    std::ofstream(file) << "<Document xmlns=\"urn:telmur:schema:6.0\"/>\n";
    int status = -1;
    const std::string printed = printedByChildAtExit(
        [&file] {
            telmur_api::Array<telmur_api::Handle> roots;
            const telmur_api::Result loaded = TELMUR_Core::loadFile(file.c_str(), roots);
            for (telmur_api::Handle& root : roots)
                root.Destroy();
            // This text would come first in the pipe and so break the comparison at position 0
            // below.
            if (!loaded.Ok() || !TELMUR_Core::isInitialized())
                std::printf("the fixture did not load\n");
            // Armed only after the load, so the failure is kept for the Terminate call at exit;
            // the 7 comes back as "Error Code: 7".
            telmur_api::testing::failNextTerminate(7);
        },
        status);
    fs::remove_all(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // rfind with position 0 matches only at the start of the text, so further lines may follow the
    // first error.
    EXPECT_EQ(printed.rfind("Finalization errors:\nError Code: 7\n", 0), 0u) << printed;
}

} // namespace
