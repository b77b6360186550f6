#include "mqtt/broker_address.hpp"

#include <gtest/gtest.h>

#include "error.hpp"
#include "support/message_of.hpp"

namespace qel::serve::mqtt {
namespace {

TEST(BrokerAddress, IsReadFromAUrl) {
    struct Case {
        char const *url, *host;
        int port;
        bool tls;
        char const *user, *password, *prefix, *name;
    };
    constexpr Case Cases[] = {
        {"mqtt://broker", "broker", 1883, false, "", "", "qel", "mqtt://broker:1883"},
        {"mqtts://broker/", "broker", 8883, true, "", "", "qel", "mqtts://broker:8883"},
        {"mqtt://10.0.0.1:1884/site/north/", "10.0.0.1", 1884, false, "", "", "site/north", "mqtt://10.0.0.1:1884"},
        {"mqtt://[::1]:1883/a", "::1", 1883, false, "", "", "a", "mqtt://[::1]:1883"},
        {"mqtt://me@broker", "broker", 1883, false, "me", "", "qel", "mqtt://broker:1883"},
        {"mqtts://me:p%40ss%3A@broker:1/x%20y", "broker", 1, true, "me", "p@ss:", "x y", "mqtts://broker:1"},
    };
    for (Case const& c : Cases) {
        SCOPED_TRACE(c.url);
        BrokerAddress const address = ParseBrokerUrl(c.url);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.tls, c.tls);
        EXPECT_EQ(address.user, c.user);
        EXPECT_EQ(address.password, c.password);
        EXPECT_EQ(address.prefix, c.prefix);
        EXPECT_EQ(address.GetName(), c.name);
    }
}

TEST(BrokerAddress, RefusesWhatIsNoSuchUrlWithoutRepeatingIt) {
    struct Case {
        char const *url, *reason;
    };
    constexpr Case Cases[] = {
        {"", "it is no URL"},
        {"broker", "it is no URL"},
        {"http://broker", "it begins with neither mqtt:// nor mqtts://"},
        {"mqtt:broker", "it names no host"},
        {"mqtt://", "it names no host"},
        {"mqtt://:1883", "it names no host"},
        {"mqtt://broker:0", "the port is none of 1 to 65535"},
        {"mqtt://broker:65536", "the port is none of 1 to 65535"},
        {"mqtt://broker?x", "it has a '?' or '#'"},
        {"mqtt://broker/a#b", "it has a '?' or '#'"},
        {"mqtt://:secret@broker", "a password needs a user"},
        {"mqtt://broker/a+b", "the topic prefix has a '+', '#', coded '/' or null character in it"},
        {"mqtt://broker/a%23b", "the topic prefix has a '+', '#', coded '/' or null character in it"},
        {"mqtt://broker/a%2Fb", "the topic prefix has a '+', '#', coded '/' or null character in it"},
        {"mqtt://broker/a%00b", "the topic prefix has a '+', '#', coded '/' or null character in it"},
        {"mqtt://broker/a%FFb", "the topic prefix is not UTF-8"},
        {"mqtt://broker/$SYS", "topics that begin with '$' belong to the broker"},
    };
    for (Case const& c : Cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(qel::test::MessageOf<host::UsageError>([&] { ParseBrokerUrl(c.url); }),
                  std::string("the broker's URL is not of the form "
                              "mqtt[s]://[user[:password]@]host[:port][/topic-prefix]: ") +
                      c.reason);
    }
}

}  // namespace
}  // namespace qel::serve::mqtt
