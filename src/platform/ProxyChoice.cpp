#include "ProxyChoice.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <arpa/inet.h>

namespace varnix {

namespace {
// The bytes of an IPv4 or IPv6 address; empty when `text` is no address.
QByteArray AddressBytes(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    unsigned char buffer[16];
    if (::inet_pton(AF_INET, latin.constData(), buffer) == 1)
        return QByteArray(reinterpret_cast<const char *>(buffer), 4);
    if (::inet_pton(AF_INET6, latin.constData(), buffer) == 1)
        return QByteArray(reinterpret_cast<const char *>(buffer), 16);
    return {};
}

// Whether an entry "address[/bits]" covers the address.
bool InNetwork(const QByteArray &address, const QString &entry)
{
    const qsizetype slash = entry.indexOf(u'/');
    const QByteArray network = AddressBytes(slash < 0 ? entry : entry.left(slash));
    if (network.size() != address.size())
        return false;
    int bits = static_cast<int>(address.size()) * 8;
    if (slash >= 0) {
        bool ok = false;
        const int given = entry.mid(slash + 1).toInt(&ok);
        if (!ok || given < 0 || given > bits)
            return false;
        if (given > 0) // "/0" compares the whole address, as the library does
            bits = given;
    }
    for (int bit = 0; bit < bits; ++bit) {
        const int mask = 0x80 >> (bit % 8);
        if ((address[bit / 8] ^ network[bit / 8]) & mask)
            return false;
    }
    return true;
}

// Whether a name entry is the host's name or a domain above it:
// "example.com" names "www.example.com" but not "nonexample.com".
bool NamesHost(QStringView entry, QStringView host)
{
    if (entry.endsWith(u'.'))
        entry.chop(1);
    if (entry.startsWith(u'.'))
        entry = entry.mid(1);
    if (entry.isEmpty() || entry.size() > host.size())
        return false;
    if (entry.size() == host.size())
        return entry.compare(host, Qt::CaseInsensitive) == 0;
    return host[host.size() - entry.size() - 1] == u'.' &&
           host.right(entry.size()).compare(entry, Qt::CaseInsensitive) == 0;
}
} // namespace

bool NoProxyNames(const QString &host, const QString &noProxy)
{
    if (noProxy.isEmpty())
        return false;
    if (noProxy == u"*")
        return true;
    QString name = host;
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    else if (name.endsWith(u'.'))
        name.chop(1);
    const QByteArray address = AddressBytes(name);
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString &entry : noProxy.split(separators, Qt::SkipEmptyParts)) {
        if (address.isEmpty() ? NamesHost(entry, name) : InNetwork(address, entry))
            return true;
    }
    return false;
}

QString ProxyFor(const QString &scheme, const QString &host, const QProcessEnvironment &environment)
{
    const QString noProxy = environment.contains(QStringLiteral("no_proxy"))
                                ? environment.value(QStringLiteral("no_proxy"))
                                : environment.value(QStringLiteral("NO_PROXY"));
    if (NoProxyNames(host, noProxy))
        return {};
    const QString own = scheme.toLower() + QStringLiteral("_proxy");
    QStringList names{own};
    // Never HTTP_PROXY: web servers set it for the programs they start
    // from a request's "Proxy" header.
    if (own != u"http_proxy")
        names << own.toUpper();
    names << QStringLiteral("all_proxy") << QStringLiteral("ALL_PROXY");
    // The first one set decides, even when it is set empty.
    for (const QString &name : std::as_const(names)) {
        if (environment.contains(name))
            return environment.value(name);
    }
    return {};
}

QString ProxyFor(const QString &scheme, const QString &host)
{
    // Only the variables read above: a copy of the whole environment for
    // every transfer costs more than a small file's own bookkeeping.
    QProcessEnvironment environment;
    for (const char *name :
         {"no_proxy", "NO_PROXY", "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    // Most machines set none; looking names up even in an empty set costs
    // more than the rest of the choice.
    if (environment.isEmpty())
        return {};
    return ProxyFor(scheme, host, environment);
}

QString ProxyShownName(const QString &proxy)
{
    const QUrl url(proxy.contains(QStringLiteral("://")) ? proxy : QStringLiteral("http://") + proxy);
    if (url.isValid() && !url.host().isEmpty())
        return url.toString(QUrl::RemoveUserInfo);
    return proxy.mid(proxy.lastIndexOf(u'@') + 1);
}

} // namespace varnix
