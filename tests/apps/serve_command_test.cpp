#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "program.hpp"
#include "support/temporary_directory.hpp"
#include "support/test_video.hpp"
#include "watcher.hpp"

namespace qel::test {
namespace {

using testing::HasSubstr;

Watcher::Condition Says(std::string const& text) {
    return [text](std::string const& error) { return error.find(text) != std::string::npos; };
}

TEST(QelServe, ListensUntilItIsToldToEnd) {
    TemporaryDirectory folder;
    WriteMovingSquare(folder / "gate.mkv", {});
    WriteFile(folder / "config.json",
              R"({"streams": {"gate": {"source": "gate.mkv", "loop": true, "algorithms": ["threshold"]}}})");
    for (int const signal : {SIGINT, SIGTERM}) {
        Command command = MakeProgram({"serve", folder / "config.json", "--listen", "127.0.0.1:0"});
        std::chrono::steady_clock::time_point told;
        Watcher watcher;
        watcher.When(Says("qel: listening on http://127.0.0.1:"), [&](pid_t process) {
            told = std::chrono::steady_clock::now();
            kill(process, signal);
        });
        command.watch = std::ref(watcher);
        Outcome const outcome = RunProcess(command);
        EXPECT_EQ(outcome.exitCode, 128 + signal) << outcome.error;
        // Two seconds on a machine that has nothing else to do.
        EXPECT_LT(std::chrono::steady_clock::now() - told, std::chrono::seconds(20));
    }
}

TEST(QelServe, EndsWhenItIsToldToWhileItStarts) {
    TemporaryDirectory folder;
    WriteMovingSquare(folder / "gate.mkv", {});
    std::string const content =
        R"({"streams": {"gate": {"source": "gate.mkv", "loop": true, "algorithms": ["threshold"]}}})";
    WriteFile(folder / "config.json", content);
    for (int const milliseconds : {0, 5, 10, 20, 40, 80, 160}) {
        Command command = MakeProgram({"serve", folder / "config.json", "--listen", "127.0.0.1:0"});
        bool isTold = false;
        command.watch = [&](pid_t process, std::string const&) {
            if (isTold) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            kill(process, SIGTERM);
            isTold = true;
        };
        // Before it listens to signals, it is ended by them.
        Outcome const outcome = RunProcess(command);
        EXPECT_TRUE(outcome.exitCode == 128 + SIGTERM || outcome.exitCode == -SIGTERM) << outcome.error;
        EXPECT_EQ(ReadFile(folder / "config.json"), content);
    }
}

TEST(QelServe, MakesAConfigurationWhereThereIsNone) {
    TemporaryDirectory folder;
    Command command = MakeProgram({"serve", folder / "config.json", "--listen", "127.0.0.1:0"});
    Watcher watcher;
    watcher.When(Says("listening on"), [](pid_t process) { kill(process, SIGTERM); });
    command.watch = std::ref(watcher);
    EXPECT_EQ(RunProcess(command).exitCode, 128 + SIGTERM);
    EXPECT_THAT(ReadFile(folder / "config.json"), HasSubstr("streams"));
}

TEST(QelServe, WarnsOfABrokenConfiguration) {
    TemporaryDirectory folder;
    WriteFile(folder / "config.json", "{");
    Command command = MakeProgram({"serve", folder / "config.json", "--listen", "127.0.0.1:0"});
    Watcher watcher;
    watcher.When(Says("listening on"), [](pid_t process) { kill(process, SIGTERM); });
    command.watch = std::ref(watcher);
    EXPECT_THAT(RunProcess(command).error, HasSubstr("qel: warning: "));
}

TEST(QelServe, SaysInOneLineWhatIsWrong) {
    TemporaryDirectory folder;
    std::string const config = folder / "config.json", token = folder / "token";
    WriteFile(token, "0123456789abcdef\n");
    chmod(token.c_str(), 0644);
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
    };
    Case const cases[] = {
        {{"serve"}, "qel: CONFIG is required (see qel --help)\n"},
        {{"serve", config, "--listen", "0.0.0.0:0"},
         "qel: --listen 0.0.0.0:0 lets others in: give --token-file as well, or listen on 127.0.0.1\n"},
        {{"serve", config, "--listen", "camera:80"},
         "qel: 'camera:80' is no address to listen on: give ADDRESS:PORT, such as 127.0.0.1:8080 or [::1]:8080\n"},
        {{"serve", config, "--token-file", token},
         "qel: the token file '" + token + "' can be read or changed by other users: chmod 600 it\n"},
        {{"serve", config, "--mqtt", "http://me:secret@broker"},
         "qel: the broker's URL is not of the form mqtt[s]://[user[:password]@]host[:port][/topic-prefix]: it begins "
         "with "
         "neither mqtt:// nor mqtts://\n"},
        {{"serve", config, "--mqtt-onvif"}, "qel: --mqtt-onvif requires --mqtt (see qel --help)\n"},
        {{"serve", config, "--mqtt", "mqtt://me@broker", "--mqtt-ca", token},
         "qel: --mqtt-ca is for a URL that begins with mqtts://\n"},
        {{"serve", config, "--mqtt", "mqtt://me@broker", "--mqtt-password-file", token},
         "qel: the password file '" + token + "' can be read or changed by other users: chmod 600 it\n"},
        {{"serve", config, "--listen", "127.0.0.1:0", "--assets", folder / "nowhere"},
         "qel: '" + (folder / "nowhere") + "' is no folder of a page that can be read\n"},
    };
    for (Case const& c : cases) {
        Outcome const outcome = RunProgram(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.error, c.text);
    }
}

TEST(QelServe, WantsAUserForThePasswordOfTheEnvironment) {
    TemporaryDirectory folder;
    Command command = MakeProgram({"serve", folder / "config.json", "--mqtt", "mqtt://broker"});
    command.environment["QEL_MQTT_PASSWORD"] = "secret";
    Outcome const outcome = RunProcess(command);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.error, "qel: there is a password for the broker and no user: --mqtt mqtt://user@host\n");
}

TEST(QelServe, KeepsLinesForABrokerThatIsAwayBesideTheConfiguration) {
    TemporaryDirectory folder;
    Command command = MakeProgram({"serve", folder / "config.json", "--listen", "127.0.0.1:0", "--mqtt",
                                   "mqtt://127.0.0.1:1", "--mqtt-spool-size", "1"});
    Watcher watcher;
    watcher.When(Says("no connection to the broker mqtt://127.0.0.1:1: Connection refused; lines are kept in '" +
                      (folder / "config.json.spool") + "' until there is one"),
                 [](pid_t process) { kill(process, SIGTERM); });
    command.watch = std::ref(watcher);
    EXPECT_EQ(RunProcess(command).exitCode, 128 + SIGTERM);
    EXPECT_EQ(ReadFile(folder / "config.json.spool/id").size(), 16U);
}

TEST(QelServe, RefusesWhatAnotherServerUsesUntilThatOneIsGone) {
    TemporaryDirectory folder;
    std::vector<std::string> const arguments{"--listen",           "127.0.0.1:0",  "--mqtt",
                                             "mqtt://127.0.0.1:1", "--mqtt-spool", folder / "spool"};
    auto const serve = [&](std::string const& configuration) {
        std::vector<std::string> all{"serve", folder / configuration};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return MakeProgram(all);
    };
    Command first = serve("config.json");
    Watcher watcher;
    watcher.When(Says("listening on"), [&](pid_t process) {
        Outcome const same = RunProcess(serve("config.json"));
        EXPECT_EQ(same.exitCode, 1);
        EXPECT_EQ(same.error, "qel: another program uses the configuration '" + folder / "config.json" +
                                  "': end it first, or give each a file of its own\n");
        Outcome const spool = RunProcess(serve("other.json"));
        EXPECT_EQ(spool.exitCode, 1);
        EXPECT_EQ(spool.error, "qel: another program uses the spool '" + folder / "spool" +
                                   "': end it first, or give each a folder of its own\n");
        kill(process, SIGKILL);
    });
    first.watch = std::ref(watcher);
    EXPECT_EQ(RunProcess(first).exitCode, -SIGKILL);
    EXPECT_TRUE(watcher.IsDone());
    Command next = serve("config.json");
    Watcher nextWatcher;
    nextWatcher.When(Says("listening on"), [](pid_t process) { kill(process, SIGTERM); });
    next.watch = std::ref(nextWatcher);
    Outcome const outcome = RunProcess(next);
    EXPECT_EQ(outcome.exitCode, 128 + SIGTERM) << outcome.error;
}

TEST(QelServe, SaysThatItsPortIsTaken) {
    TemporaryDirectory folder;
    Command first = MakeProgram({"serve", folder / "one.json", "--listen", "127.0.0.1:0"});
    std::string address;
    first.watch = [&](pid_t process, std::string const& error) {
        auto const at = error.find("http://");
        auto const end = at == std::string::npos ? at : error.find('\n', at);
        if (end == std::string::npos || !address.empty()) return;
        address = error.substr(at + 7, end - at - 7);
        Outcome const second = RunProgram({"serve", folder / "two.json", "--listen", address});
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.error, "qel: cannot listen on http://" + address + ": Address already in use\n");
        kill(process, SIGTERM);
    };
    EXPECT_EQ(RunProcess(first).exitCode, 128 + SIGTERM);
    EXPECT_FALSE(address.empty());
}

}  // namespace
}  // namespace qel::test
