#include "WorkerFixture.h"
#include "platform/ProxyChoice.h"
#include "support/ClosedPort.h"

#include <map>
#include <optional>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace {
TEST(ProxyChoice, FollowsTheEnvironmentAsTheTransferLibraryReadsIt)
{
    const char *proxy = "http://proxy:3128";
    const struct {
        const char *name;
        std::vector<std::pair<const char *, const char *>> variables;
        const char *scheme;
        const char *host;
        const char *result;
    } cases[] = {
        {"none set", {}, "http", "example.com", ""},
        {"http_proxy", {{"http_proxy", proxy}}, "http", "example.com", proxy},
        {"never HTTP_PROXY", {{"HTTP_PROXY", proxy}}, "http", "example.com", ""},
        {"HTTPS_PROXY for https", {{"HTTPS_PROXY", proxy}}, "https", "example.com", proxy},
        {"all_proxy when the scheme has none", {{"ALL_PROXY", proxy}}, "http", "example.com", proxy},
        {"an empty http_proxy turns proxies off",
         {{"http_proxy", ""}, {"all_proxy", proxy}},
         "http",
         "example.com",
         ""},
        {"no_proxy names the domain",
         {{"http_proxy", proxy}, {"no_proxy", "example.com"}},
         "http",
         "www.example.com",
         ""},
        {"no_proxy does not name a longer name",
         {{"http_proxy", proxy}, {"no_proxy", "example.com"}},
         "http",
         "nonexample.com",
         proxy},
        {"NO_PROXY, dots and letter case aside",
         {{"http_proxy", proxy}, {"NO_PROXY", ".Example.COM."}},
         "http",
         "example.com",
         ""},
        {"no_proxy first",
         {{"http_proxy", proxy}, {"no_proxy", "other.org"}, {"NO_PROXY", "example.com"}},
         "http",
         "example.com",
         proxy},
        {"an address in a listed network",
         {{"http_proxy", proxy}, {"no_proxy", "localhost, 127.0.0.0/8"}},
         "http",
         "127.0.0.1",
         ""},
        {"an address outside it",
         {{"http_proxy", proxy}, {"no_proxy", "10.0.0.0/8 127.0.0.2"}},
         "http",
         "127.0.0.1",
         proxy},
        {"an IPv6 address", {{"http_proxy", proxy}, {"no_proxy", "::1"}}, "http", "[::1]", ""},
        {"every host", {{"http_proxy", proxy}, {"no_proxy", "*"}}, "http", "example.com", ""},
    };
    for (const auto &entry : cases) {
        QProcessEnvironment environment(QProcessEnvironment::InheritFromParent);
        environment.clear();
        for (const auto &[name, value] : entry.variables)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        EXPECT_EQ(ProxyFor(QString::fromLatin1(entry.scheme), QString::fromLatin1(entry.host), environment),
                  QString::fromLatin1(entry.result))
            << entry.name;
    }
    EXPECT_EQ(ProxyShownName(QStringLiteral("http://user:secret@proxy:3128")), QString::fromLatin1(proxy));
    EXPECT_EQ(ProxyShownName(QStringLiteral("proxy:3128")), QString::fromLatin1(proxy));
}

// Sets environment variables (none: unset) and puts the old ones back.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : FOld)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    }
    void Set(const QByteArray &name, std::optional<QByteArray> value)
    {
        if (!FOld.count(name))
            FOld[name] = qEnvironmentVariableIsSet(name.constData())
                             ? std::optional(qgetenv(name.constData()))
                             : std::nullopt;
        value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    }

private:
    std::map<QByteArray, std::optional<QByteArray>> FOld;
};

class Proxy : public WorkerTest {
protected:
    void SetUp() override
    {
        for (const char *name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"})
            environment.Set(name, std::nullopt);
        proxy.ServeUnlisted(Route::Forward());
        server.Serve("/file", Route::Ok("through"));
    }

    ScopedEnvironment environment;
    LoopbackHttpServer proxy;
};

TEST_F(Proxy, TransfersGoThroughTheProxyTheEnvironmentNames)
{
    environment.Set("http_proxy", "http://" + proxy.Host().toLatin1());
    EXPECT_EQ(Download("/file", Destination()), QString());
    EXPECT_EQ(ReadAll(Destination()), "through");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].path, server.Url("/file"));
    EXPECT_EQ(server.Requests().size(), 1u);

    // Straight to a server that no_proxy names.
    environment.Set("no_proxy", "localhost,127.0.0.1");
    EXPECT_EQ(Download("/file", Destination()), QString());
    EXPECT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(Proxy, AFailingProxyIsNamedWithoutItsPassword)
{
    LoopbackHttpServer silent;
    silent.ServeUnlisted(Route::Stall());
    const struct {
        QString proxy;
        QString error;
    } cases[] = {
        {test::ClosedHost(),
         QStringLiteral("System Error.  Code: 12165.\nThe designated proxy server cannot be reached")},
        {silent.Host(), QStringLiteral("System Error.  Code: 12002.\nThe operation timed out")},
    };
    for (const auto &entry : cases) {
        environment.Set("http_proxy", "http://user:secret@" + entry.proxy.toLatin1());
        EXPECT_EQ(Download("/file", Destination(),
                           {.timeouts = {std::chrono::seconds(2), std::chrono::milliseconds(300)}}),
                  entry.error + QStringLiteral(" (proxy http://%1)").arg(entry.proxy));
    }
    EXPECT_TRUE(server.Requests().empty());
}
} // namespace
