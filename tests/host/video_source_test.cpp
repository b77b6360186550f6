#include "video_source.hpp"

#include <optional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error.hpp"
#include "support/temporary_directory.hpp"
#include "support/test_video.hpp"

namespace qel::host {
namespace {

using media::ColourFormat;
using test::TemporaryDirectory;
using test::TestVideo;
using testing::HasSubstr;
using testing::StartsWith;

std::uint8_t const* Row(VideoSource::Frame const& frame, std::size_t plane, std::size_t y) {
    auto const& p = frame.GetPlane(plane);
    return static_cast<std::uint8_t const*>(p.GetBuffer()) + static_cast<std::ptrdiff_t>(y) * p.GetStride();
}

/// Reads a video to its end; the error that ended it, or an empty text.
struct Reading {
    std::vector<VideoSource::Frame> frames;
    std::string error;

    Reading(std::string const& path, ColourFormat format) {
        try {
            VideoSource source(Locate(path), {format});
            while (auto frame = source.Read()) frames.push_back(*std::move(frame));
            EXPECT_FALSE(source.Read());
        } catch (Error const& failure) {
            error = failure.what();
        }
    }
};

TEST(VideoSource, GivesEveryFrameWithItsPixelsSizeAndTime) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.mkv";
    test::WriteMovingSquare(path, {.width = 64, .height = 48, .frames = 12, .framesPerSecond = 10});
    Reading const reading(path, ColourFormat::Grey8);
    EXPECT_EQ(reading.error, "");
    ASSERT_EQ(reading.frames.size(), 12U);
    for (unsigned int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        auto const& frame = reading.frames[i];
        EXPECT_EQ(frame.GetWidth(), 64U);
        EXPECT_EQ(frame.GetHeight(), 48U);
        EXPECT_EQ(frame.GetTimestamp().time_since_epoch(), std::chrono::milliseconds(100 * i));
        EXPECT_EQ(Row(frame, 0, 8)[2 * i], 220);
        EXPECT_EQ(Row(frame, 0, 15)[2 * i + 7], 220);
        EXPECT_EQ(Row(frame, 0, 15)[2 * i + 8], 50);
        EXPECT_EQ(Row(frame, 0, 7)[2 * i], 50);
        EXPECT_EQ(Row(frame, 0, 16)[2 * i], 50);
    }
}

TEST(VideoSource, KnowsWhatTheHeadersPromise) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.avi";
    test::WriteMovingSquare(path, {.frames = 12, .framesPerSecond = 8, .encoder = "video/x-raw ! avimux"});
    VideoSource source(Locate(path), {ColourFormat::Grey8});
    EXPECT_EQ(source.GetExpectedFrames(), 12U);
    EXPECT_DOUBLE_EQ(source.GetFrameRate(), 8);
    EXPECT_EQ(source.GetLocation().name, path);
}

TEST(VideoSource, ConvertsToEachFormatAtOddSizesToo) {
    TemporaryDirectory const directory;
    for (auto const& size : {std::pair{64U, 48U}, std::pair{37U, 23U}, std::pair{5U, 3U}}) {
        // Named anew: clang 14 does not capture structured bindings.
        unsigned int const width = size.first;
        unsigned int const height = size.second;
        SCOPED_TRACE(width);
        std::string const path = directory / "video.mkv";
        test::WriteTestVideo(path, {.width = width, .height = height, .frames = 2}, [&](test::Canvas& canvas) {
            test::FillBgr(canvas, 0, 0, width, height, 30, 180, 90);
            test::FillBgr(canvas, width - 1, height - 1, width, height, 200, 10, 60);
        });
        auto const last = [&](VideoSource::Frame const& frame, std::size_t bytes) {
            return Row(frame, 0, height - 1) + bytes * (width - 1);
        };
        Reading const rgb(path, ColourFormat::Rgb24);
        ASSERT_EQ(rgb.frames.size(), 2U) << rgb.error;
        EXPECT_EQ(std::vector<int>(Row(rgb.frames[1], 0, 0), Row(rgb.frames[1], 0, 0) + 3),
                  (std::vector<int>{90, 180, 30}));
        EXPECT_EQ(std::vector<int>(last(rgb.frames[1], 3), last(rgb.frames[1], 3) + 3),
                  (std::vector<int>{60, 10, 200}));
        Reading const bgr(path, ColourFormat::Bgr24);
        ASSERT_EQ(bgr.frames.size(), 2U) << bgr.error;
        EXPECT_EQ(std::vector<int>(last(bgr.frames[1], 3), last(bgr.frames[1], 3) + 3),
                  (std::vector<int>{200, 10, 60}));
        // BT.601 with video levels: Y = 16 + 0.257 R + 0.504 G + 0.098 B, U = 128 - 0.148 R - 0.291 G + 0.439 B, ...
        Reading const yuv(path, ColourFormat::Yuv24);
        ASSERT_EQ(yuv.frames.size(), 2U) << yuv.error;
        EXPECT_NEAR(Row(yuv.frames[1], 0, 0)[0], 133, 2);
        EXPECT_NEAR(Row(yuv.frames[1], 0, 0)[1], 76, 2);
        EXPECT_NEAR(Row(yuv.frames[1], 0, 0)[2], 99, 2);
        Reading const nv12(path, ColourFormat::Nv12);
        ASSERT_EQ(nv12.frames.size(), 2U) << nv12.error;
        EXPECT_NEAR(Row(nv12.frames[1], 0, 0)[0], 133, 2);
        EXPECT_NEAR(Row(nv12.frames[1], 1, 0)[0], 76, 2);
        EXPECT_NEAR(Row(nv12.frames[1], 1, 0)[1], 99, 2);
        EXPECT_NEAR(*last(nv12.frames[1], 1), 56, 2);
        Reading const grey(path, ColourFormat::Grey8);
        ASSERT_EQ(grey.frames.size(), 2U) << grey.error;
        EXPECT_LT(*last(grey.frames[1], 1), Row(grey.frames[1], 0, 0)[0]);
        for (auto const* reading : {&rgb, &bgr, &yuv, &nv12, &grey}) {
            EXPECT_EQ(reading->frames[0].GetWidth(), width);
            EXPECT_EQ(reading->frames[0].GetHeight(), height);
        }
    }
}

TEST(VideoSource, TakesTheFormatThatIsWantedMost) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.mkv";
    test::WriteMovingSquare(path, {.frames = 1});
    auto const formatOf = [&](std::vector<ColourFormat> const& formats) {
        return VideoSource(Locate(path), formats).Read()->GetColourFormat();
    };
    EXPECT_EQ(formatOf({ColourFormat::Nv12, ColourFormat::Grey8}), ColourFormat::Nv12);
    EXPECT_EQ(formatOf({ColourFormat::Rgb24, ColourFormat::Grey8}), ColourFormat::Rgb24);
    EXPECT_EQ(formatOf({static_cast<ColourFormat>(77), ColourFormat::Yuv24}), ColourFormat::Yuv24);
    EXPECT_THROW(formatOf({}), Error);
    EXPECT_THROW(formatOf({static_cast<ColourFormat>(77)}), Error);
}

TEST(VideoSource, FramesMayBeKeptBeyondTheSource) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.mkv";
    test::WriteMovingSquare(path, {.width = 320, .height = 240, .frames = 100});
    std::vector<VideoSource::Frame> kept;
    {
        VideoSource source(Locate(path), {ColourFormat::Grey8});
        while (auto frame = source.Read()) kept.push_back(*std::move(frame));
    }
    ASSERT_EQ(kept.size(), 100U);
    for (unsigned int i = 0; i < 100; ++i) {
        EXPECT_EQ(Row(kept[i], 0, 8)[2 * i], 220);
        EXPECT_EQ(Row(kept[i], 0, 8)[2 * i + 8], 50);
    }
}

TEST(VideoSource, MayBeLeftBeforeItsEnd) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.mkv";
    test::WriteMovingSquare(path, {.width = 320, .height = 240, .frames = 100});
    std::optional<VideoSource::Frame> frame;
    {
        VideoSource source(Locate(path), {ColourFormat::Grey8});
        frame = source.Read();
    }
    EXPECT_EQ(Row(*frame, 0, 8)[0], 220);
}

TEST(VideoSource, PassesAChangeOfTheFrameSizeOn) {
    TemporaryDirectory const directory;
    std::string stream;
    for (auto const& [width, height] : {std::pair{64U, 48U}, std::pair{32U, 24U}, std::pair{80U, 16U}}) {
        std::string const path = directory / "image.png";
        test::WriteTestVideo(path, {.width = width, .height = height, .frames = 1, .encoder = "videoconvert ! pngenc"},
                             [](test::Canvas&) {});
        std::string const image = test::ReadFile(path);
        stream += "--part\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(image.size()) + "\r\n\r\n" +
                  image + "\r\n";
    }
    std::string const path = directory / "stream";
    test::WriteFile(path, stream);
    Reading const reading(path, ColourFormat::Grey8);
    ASSERT_EQ(reading.frames.size(), 3U) << reading.error;
    EXPECT_EQ(reading.frames[0].GetWidth(), 64U);
    EXPECT_EQ(reading.frames[1].GetWidth(), 32U);
    EXPECT_EQ(reading.frames[2].GetWidth(), 80U);
    EXPECT_EQ(reading.frames[2].GetHeight(), 16U);
}

TEST(VideoSource, FollowsAChangeOfCodecAndSizeInTheMiddle) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.ogg";
    std::string bytes;
    unsigned int width = 64;
    for (char const* encoder : {"theoraenc", "vp8enc", "theoraenc"}) {
        test::WriteTestVideo(
            path, {.width = width, .frames = 5, .encoder = std::string("videoconvert ! ") + encoder + " ! oggmux"},
            [](test::Canvas&) {});
        bytes += test::ReadFile(path);
        width += 16;
    }
    test::WriteFile(path, bytes);
    Reading const reading(path, ColourFormat::Grey8);
    EXPECT_EQ(reading.error, "");
    ASSERT_EQ(reading.frames.size(), 15U);
    for (unsigned int i = 0; i < 15; ++i) {
        EXPECT_EQ(reading.frames[i].GetWidth(), 64 + 16 * (i / 5));
        EXPECT_EQ(reading.frames[i].GetTimestamp().time_since_epoch(), std::chrono::milliseconds(100 * i));
    }
}

TEST(VideoSource, LeavesSoundAside) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.mkv";
    test::WriteMovingSquare(path,
                            {.frames = 5, .encoder = "mux. audiotestsrc num-buffers=20 ! mux. matroskamux name=mux"});
    Reading const reading(path, ColourFormat::Grey8);
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.frames.size(), 5U);
}

TEST(VideoSource, StopsWhenItIsToldTo) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.mkv";
    test::WriteMovingSquare(path, {.frames = 100});
    bool stop = false;
    VideoSource source(Locate(path), {ColourFormat::Grey8}, [&stop] { return stop; });
    EXPECT_TRUE(source.Read());
    EXPECT_TRUE(source.Read());
    stop = true;
    EXPECT_FALSE(source.Read());
    stop = false;
    EXPECT_FALSE(source.Read());
}

TEST(VideoSource, MayBeStoppedBeforeTheFirstFrame) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.mkv";
    test::WriteMovingSquare(path, {});
    VideoSource source(Locate(path), {ColourFormat::Grey8}, [] { return true; });
    EXPECT_FALSE(source.Read());
}

TEST(VideoSource, SaysThatAFileIsNoVideo) {
    TemporaryDirectory const directory;
    std::string const text = directory / "text.avi";
    test::WriteFile(text, "This is a text. It holds no frames at all, whatever its name says.\n");
    EXPECT_EQ(Reading(text, ColourFormat::Grey8).error,
              "'" + text + "' is not a video: its content is of no format known to GStreamer");
    std::string const noise = directory / "noise.mp4";
    std::string bytes;
    for (unsigned int i = 0, value = 1; i < 5000; ++i, value = value * 1103515245 + 12345) {
        bytes += static_cast<char>(value >> 16);
    }
    test::WriteFile(noise, bytes);
    EXPECT_EQ(Reading(noise, ColourFormat::Grey8).error,
              "'" + noise + "' is not a video: its content is of no format known to GStreamer");
}

TEST(VideoSource, SaysThatAFileHoldsSoundAlone) {
    TemporaryDirectory const directory;
    std::string const path = directory / "sound.wav";
    test::WriteTestVideo(path, {.frames = 0, .encoder = "fakesink async=false audiotestsrc num-buffers=5 ! wavenc"},
                         [](test::Canvas&) {});
    EXPECT_EQ(Reading(path, ColourFormat::Grey8).error, "'" + path + "' holds no video stream");
}

TEST(VideoSource, NamesWhatGStreamerLacks) {
    EXPECT_THAT(Reading("nothing://here", ColourFormat::Grey8).error,
                StartsWith("cannot decode 'nothing://here': GStreamer lacks the plug-in for NOTHING protocol source"));
}

TEST(VideoSource, SaysThatAStreamCannotBeReached) {
    EXPECT_THAT(Reading("rtsp://user:secret@127.0.0.1:1/stream", ColourFormat::Grey8).error,
                StartsWith("cannot open 'rtsp://user@127.0.0.1:1/stream': "));
}

TEST(VideoSource, GivesTheFramesOfACutFileAndThenAnError) {
    TemporaryDirectory const directory;
    struct Case {
        char const* name;
        char const* encoder;
        unsigned int least;
    };
    // A quarter of the file is cut off; an H.264 decoder may hold some frames back.
    constexpr Case Cases[] = {
        {"video.avi", "video/x-raw ! avimux", 70},
        {"video.mkv", "matroskamux", 70},
        {"jpeg.avi", "videoconvert ! jpegenc ! avimux", 60},
        {"video.mp4", "videoconvert ! x264enc key-int-max=10 ! mp4mux faststart=true", 40},
    };
    for (Case const& c : Cases) {
        SCOPED_TRACE(c.name);
        std::string const path = directory / c.name;
        test::WriteMovingSquare(path, {.width = 256, .height = 96, .frames = 100, .encoder = c.encoder});
        auto const size = std::filesystem::file_size(path);
        test::CutFile(path, size - size / 4);
        Reading const reading(path, ColourFormat::Grey8);
        EXPECT_GE(reading.frames.size(), c.least);
        EXPECT_LT(reading.frames.size(), 100U);
        EXPECT_EQ(reading.error, "'" + path + "' is cut short: " + std::to_string(size / 4) +
                                     " bytes are missing at its end; " + std::to_string(reading.frames.size()) +
                                     " frames were read");
    }
}

TEST(VideoSource, EndsACutFileWithAnErrorWhereverItIsCut) {
    TemporaryDirectory const directory;
    struct Case {
        char const* name;
        char const* encoder;
    };
    constexpr Case Cases[] = {
        {"raw.avi", "video/x-raw ! avimux"},
        {"jpeg.avi", "videoconvert ! jpegenc ! avimux"},
        {"video.mkv", "matroskamux"},
        {"video.mp4", "videoconvert ! x264enc key-int-max=10 ! mp4mux faststart=true"},
        {"index_at_the_end.mp4", "videoconvert ! x264enc key-int-max=10 ! mp4mux"},
    };
    for (Case const& c : Cases) {
        std::string const path = directory / c.name;
        test::WriteMovingSquare(path, {.width = 128, .height = 48, .frames = 40, .encoder = c.encoder});
        std::string const whole = test::ReadFile(path);
        std::size_t last = 0;
        for (std::size_t part = 3; part < 12; ++part) {
            // Nowhere in particular: inside a frame, as a rule.
            std::size_t const size = whole.size() * part / 12 + part;
            SCOPED_TRACE(c.name + (" cut to " + std::to_string(size)));
            test::WriteFile(path, std::string_view(whole).substr(0, size));
            Reading const reading(path, ColourFormat::Grey8);
            EXPECT_THAT(reading.error, StartsWith("'" + path + "' is cut short: "));
            EXPECT_GE(reading.frames.size(), last);
            EXPECT_LT(reading.frames.size(), 40U);
            last = reading.frames.size();
        }
    }
}

TEST(VideoSource, SaysThatNothingOfACutFileCanBeRead) {
    TemporaryDirectory const directory;
    std::string const path = directory / "video.mp4";
    // The index of this one stands at the end.
    test::WriteMovingSquare(path,
                            {.width = 256, .height = 96, .frames = 20, .encoder = "videoconvert ! x264enc ! mp4mux"});
    auto const size = std::filesystem::file_size(path);
    test::CutFile(path, size / 2);
    Reading const reading(path, ColourFormat::Grey8);
    EXPECT_EQ(reading.frames.size(), 0U);
    EXPECT_THAT(reading.error, HasSubstr("is cut short: "));
    EXPECT_THAT(reading.error, HasSubstr("; no frame of it can be read"));
}

}  // namespace
}  // namespace qel::host
