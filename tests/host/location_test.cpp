#include "location.hpp"

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error.hpp"
#include "support/message_of.hpp"
#include "support/temporary_directory.hpp"

namespace qel::host {
namespace {

using test::TemporaryDirectory;
using test::WriteFile;

std::string ErrorOf(std::string const& text) {
    return test::MessageOf<Error>([&] { (void)Locate(text); });
}

TEST(Locate, TurnsAPathIntoAFileUri) {
    TemporaryDirectory const directory;
    std::string const path = directory / "with blank & caf\xC3\xA9 100%.avi";
    WriteFile(path, "x");
    Location const location = Locate(path);
    EXPECT_THAT(location.uri, testing::StartsWith("file:///"));
    EXPECT_THAT(location.uri, testing::EndsWith("/with%20blank%20&%20caf%C3%A9%20100%25.avi"));
    EXPECT_EQ(location.file, path);
    EXPECT_EQ(location.name, path);
    EXPECT_EQ(Locate(location.uri).file, path);
}

TEST(Locate, MakesARelativePathAbsoluteInTheUriAlone) {
    TemporaryDirectory const directory;
    WriteFile(directory / "a.avi", "x");
    auto const before = std::filesystem::current_path();
    std::filesystem::current_path(directory.GetPath());
    Location const location = Locate("a.avi");
    std::filesystem::current_path(before);
    EXPECT_EQ(location.name, "a.avi");
    EXPECT_EQ(location.uri, "file://" + (directory / "a.avi"));
}

TEST(Locate, LeavesOtherUrisAsTheyAreButHidesTheirPasswords) {
    struct Case {
        char const* uri;
        char const* name;
    };
    constexpr Case Cases[] = {
        {"rtsp://camera/stream", "rtsp://camera/stream"},
        {"rtsp://user:secret@camera:554/stream?a=b", "rtsp://user@camera:554/stream?a=b"},
        {"rtsp://user:se@cret@camera/s", "rtsp://user@camera/s"},
        {"rtsp://user@camera/s", "rtsp://user@camera/s"},
        {"rtsp://camera:554/a@b", "rtsp://camera:554/a@b"},
        {"http://camera?who=a:b@c", "http://camera?who=a:b@c"},
        {"rtsp://user:secret@camera", "rtsp://user@camera"},
    };
    for (Case const& c : Cases) {
        Location const location = Locate(c.uri);
        EXPECT_EQ(location.uri, c.uri);
        EXPECT_EQ(location.name, c.name);
        EXPECT_FALSE(location.file);
    }
}

TEST(IsStream, TellsWhatMayComeBackFromWhatIsReadOnce) {
    TemporaryDirectory const directory;
    std::string const path = directory / "a.avi";
    WriteFile(path, "x");
    for (char const* uri : {"rtsp://camera/a", "http://server/a.avi", "v4l2:///dev/video0", "fdx://0"}) {
        EXPECT_TRUE(IsStream(Locate(uri))) << uri;
    }
    for (std::string const& once : {path, "file://" + path, std::string("fd://0")}) {
        EXPECT_FALSE(IsStream(Locate(once))) << once;
    }
}

TEST(Locate, SaysWhatIsWrongWithAFile) {
    TemporaryDirectory const directory;
    std::string const empty = directory / "empty.avi";
    WriteFile(empty, "");
    std::string const folder = directory.GetPath().string();
    EXPECT_EQ(ErrorOf(""), "no video is named: the path is empty");
    EXPECT_EQ(ErrorOf("/nowhere/a.avi"), "no such file: '/nowhere/a.avi'");
    EXPECT_EQ(ErrorOf("file:///nowhere/a.avi"), "no such file: '/nowhere/a.avi'");
    EXPECT_EQ(ErrorOf(empty), "'" + empty + "' is empty, not a video");
    EXPECT_EQ(ErrorOf(empty + "/a.avi"), "cannot read '" + empty + "/a.avi': Not a directory");
    EXPECT_EQ(ErrorOf(folder), "'" + folder + "' is a directory, not a video file");
    EXPECT_EQ(ErrorOf("/dev/null"), "'/dev/null' is a device; open a camera by its URI, such as v4l2:///dev/null");
    EXPECT_EQ(ErrorOf("file://elsewhere/a.avi"),
              "'file://elsewhere/a.avi' names no file of this machine; write file:///path");
    EXPECT_EQ(ErrorOf("://"), "'://' is not a URI");
}

TEST(Locate, SaysThatAFileMayNotBeRead) {
    TemporaryDirectory const directory;
    std::string const path = directory / "secret.avi";
    WriteFile(path, "x");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // The super-user may read everything, so such a run goes on as somebody else for the moment.
    constexpr uid_t Nobody = 65534;
    bool const privileged = geteuid() == 0;
    if (privileged) {
        ASSERT_EQ(chmod(directory.GetPath().c_str(), 0755), 0);
        ASSERT_EQ(seteuid(Nobody), 0);
    }
    std::string const error = ErrorOf(path);
    if (privileged) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(error, "cannot read '" + path + "': Permission denied");
}

}  // namespace
}  // namespace qel::host
