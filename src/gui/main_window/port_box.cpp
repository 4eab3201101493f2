#include "gui/main_window/port_box.h"

#include <map>

#include <QAbstractItemView>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QTimer>

#include "link/port_name.h"

namespace vs::gui {

namespace {

const QString kByIdFolder = QStringLiteral("/dev/serial/by-id/");
// Devices come and go in bursts (an adapter adds its node, then udev its links): one look
// once the folder has settled.
constexpr int kRescanDelayMs = 300;

QString FromPath(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

// The name a by-id link goes by, without the folder every one of them shares.
QString StableName(const QString& link) {
    return QFileInfo(link).fileName();
}

}  // namespace

QString ShortenInMiddle(const QString& text, int limit) {
    const QString ellipsis = QStringLiteral("...");
    if (text.size() <= limit || limit <= ellipsis.size() + 1) {
        return text;
    }
    const int kept = limit - static_cast<int>(ellipsis.size());
    const int head = (kept + 1) / 2;
    return text.left(head) + ellipsis + text.right(kept - head);
}

std::vector<PortEntry> PortBoxEntries(const std::vector<SerialPortInfo>& ports) {
    std::vector<PortEntry> entries;
    std::vector<QString> fullNames;  // what each entry's text is shortened from
    for (const bool stable : {true, false}) {
        for (const SerialPortInfo& port : ports) {
            if (port.byId.empty() == stable) {  // stable names first, then the rest
                continue;
            }
            PortEntry entry;
            const QString device = FromPath(port.device);
            if (stable) {
                entry.device = FromPath(port.byId);
                entry.toolTip = entry.device + QStringLiteral(" (") + device + u')';
                fullNames.push_back(StableName(entry.device));
            } else {
                entry.device = device;
                entry.toolTip = device;
                fullNames.push_back(device);
            }
            entries.push_back(entry);
        }
    }
    // Adapters of one make differ in their serial number, in the middle of the name: where
    // two shortened names read alike, both keep more of it until they differ.
    // Device paths are short, and shown whole.
    std::vector<int> limits;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        limits.push_back(entries[i].device == fullNames[i] ? static_cast<int>(fullNames[i].size())
                                                           : kShortNameChars);
    }
    for (bool changed = true; changed;) {
        changed = false;
        std::map<QString, std::vector<std::size_t>> byText;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].text = ShortenInMiddle(fullNames[i], limits[i]);
            byText[entries[i].text].push_back(i);
        }
        for (const auto& [text, alike] : byText) {
            for (const std::size_t i : alike) {
                if (alike.size() > 1 && entries[i].text != fullNames[i]) {
                    limits[i] += 4;
                    changed = true;
                }
            }
        }
    }
    return entries;
}

PortBox::PortBox(QWidget* parent, DeviceLister devices)
    : QComboBox(parent), devices_(std::move(devices)), rescan_(new QTimer(this)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A typed path is taken as it is typed, not completed into a listed one.
    setCompleter(nullptr);
    lineEdit()->setPlaceholderText(QStringLiteral("COM1 or /dev/..."));
    for (int port = 1; port <= kFixedPorts; ++port) {
        addItem(QStringLiteral("COM%1").arg(port));
    }
    rescan_->setSingleShot(true);
    rescan_->setInterval(kRescanDelayMs);
    connect(rescan_, &QTimer::timeout, this, &PortBox::RefreshDevices);
    connect(this, &QComboBox::currentIndexChanged, this, &PortBox::ChoiceChanged);
    connect(this, &QComboBox::editTextChanged, this, &PortBox::ChoiceChanged);
    RefreshDevices();
}

PortEntry PortBox::UnlistedEntry(const QString& device) const {
    PortEntry entry;
    entry.device = device;
    entry.toolTip = device;
    entry.text = device.startsWith(kByIdFolder)
                     ? ShortenInMiddle(StableName(device), kShortNameChars)
                     : device;
    if (!QFileInfo::exists(device)) {
        entry.text += QStringLiteral(" (not connected)");
        entry.toolTip += QStringLiteral(" is not connected");
    }
    return entry;
}

void PortBox::AddEntry(const PortEntry& entry) {
    addItem(entry.text, entry.device);
    setItemData(count() - 1, entry.toolTip, Qt::ToolTipRole);
}

void PortBox::SelectDevice(const QString& device) {
    int found = findData(device);
    if (found < kFixedPorts) {
        AddEntry(UnlistedEntry(device));
        found = count() - 1;
    }
    setCurrentIndex(found);
}

void PortBox::Select(const PortChoice& choice) {
    if (choice.index >= 0 && choice.index < kFixedPorts) {
        setCurrentIndex(choice.index);
    } else if (choice.index >= kFixedPorts && !choice.device.isEmpty()) {
        SelectDevice(choice.device);
    } else {
        setCurrentIndex(-1);
    }
}

PortChoice PortBox::Choice() const {
    PortChoice choice;
    const QString text = currentText().trimmed();
    int index = currentIndex();
    if (index < 0 || itemText(index) != text) {
        index = findText(text, Qt::MatchFixedString);  // "com2" is COM2
    }
    if (index < 0 && !text.isEmpty()) {
        index = findData(text);  // the full path of a listed entry
    }
    if (index >= 0) {
        choice.index = index;
        if (index >= kFixedPorts) {
            choice.device = itemData(index).toString();
        }
        return choice;
    }
    if (text.isEmpty()) {
        choice.index = -1;
        return choice;
    }
    choice.index = kFixedPorts;
    choice.device = text;
    return choice;
}

std::uint16_t PortBox::PortNumber() const {
    const PortChoice choice = Choice();
    if (choice.index < 0) {
        return 0;
    }
    const QString name = choice.index < kFixedPorts ? itemText(choice.index) : choice.device;
    ResolvedPort port;
    port.ports = ports_;
    std::string error;
    return ResolvePortName(QFile::encodeName(name).toStdString(), port, error) ? port.number : 0;
}

void PortBox::SetPorts(PortFactory ports) {
    ports_ = std::move(ports);
    ShowFixedDevices();
}

void PortBox::ShowFixedDevices() {
    for (int index = 0; index < kFixedPorts; ++index) {
        const std::string device = ports_.Directory().Device(static_cast<std::uint16_t>(index + 1));
        setItemData(index, FromPath(device), Qt::ToolTipRole);
    }
}

void PortBox::RefreshDevices() {
    const PortChoice current = Choice();
    const QString text = currentText();
    // Text being typed is no entry: it stays as it is, and gets no entry of its own.
    const bool typing = current.index >= kFixedPorts && findData(current.device) < 0;
    {
        const QSignalBlocker quiet(this);
        ShowFixedDevices();
        while (count() > kFixedPorts) {
            removeItem(count() - 1);
        }
        for (const PortEntry& entry : PortBoxEntries(devices_())) {
            AddEntry(entry);
        }
        if (typing) {
            setCurrentIndex(-1);
            setEditText(text);
        } else {
            // A chosen device that has gone stays chosen, shown as not connected.
            Select(current);
        }
        // Folders that appear later (by-id, once the first adapter is plugged in) are watched
        // from then on.
        if (watcher_ != nullptr) {
            for (const QString& folder : watched_) {
                if (!watcher_->directories().contains(folder) && QFileInfo(folder).isDir()) {
                    watcher_->addPath(folder);
                }
            }
        }
    }
    Q_EMIT ChoiceChanged();
}

void PortBox::WatchFolders(const QStringList& folders) {
    if (watcher_ == nullptr) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, rescan_,
                qOverload<>(&QTimer::start));
    }
    watched_ = folders;
    for (const QString& folder : folders) {
        if (QFileInfo(folder).isDir()) {
            watcher_->addPath(folder);
        }
    }
}

void PortBox::showPopup() {
    RefreshDevices();
    // The list may be wider than the box: device names are long.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 8);
    QComboBox::showPopup();
}

}  // namespace vs::gui
