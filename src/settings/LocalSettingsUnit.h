#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace varnix {

// A settings file that did not parse: it was kept under another name and
// the store started afresh, so the user can be told once.
struct TUnreadableSettings {
    QString keptAs; // where the unreadable file now is
    QString reason; // the parser's description and position
};

// What the user is told about a settings file that did not parse.
QString UnreadableSettingsNotice(const TUnreadableSettings &unreadable);

// The per-product list of files the user excluded from updating, kept in
// one XML file. The document is read once and written whole on each change.
class TLocalSettings {
public:
    // Opens the store on `configFile`, creating the file (and its folder,
    // one level) when it does not exist.
    explicit TLocalSettings(const QString &configFile);
    ~TLocalSettings();
    TLocalSettings(const TLocalSettings &) = delete;
    TLocalSettings &operator=(const TLocalSettings &) = delete;

    const QString &ConfigFile() const { return FConfigFile; }
    void SetConfigFile(const QString &configFile) { FConfigFile = configFile; }
    const std::shared_ptr<pugi::xml_document> &ConfigXml() const { return FConfigXml; }
    void SetConfigXml(std::shared_ptr<pugi::xml_document> document) { FConfigXml = std::move(document); }

    // Set when the file found at creation did not parse.
    const std::optional<TUnreadableSettings> &Unreadable() const { return FUnreadable; }

    void FilesToIgnore(const QString &langId, const QString &productName, QStringList &files) const;
    void AddFileIgnore(const QString &langId, const QString &productName, const QString &fileName);
    void DeleteFileIgnore(const QString &langId, const QString &productName, const QString &fileName);

private:
    bool Load();
    void KeepUnreadableFile(const QString &reason);
    void CreateInitialFile() const;
    void Save() const;
    pugi::xml_node FindProduct(const QString &langId, const QString &productName) const;

    QString FConfigFile;
    std::shared_ptr<pugi::xml_document> FConfigXml;
    std::optional<TUnreadableSettings> FUnreadable;
};

} // namespace varnix
