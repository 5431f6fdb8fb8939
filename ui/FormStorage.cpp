#include "FormStorage.h"

#include "platform/SettingsPath.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QRect>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

// Keys of the window placement, in the form's own section beside the stored
// properties (whose keys always hold an underscore, so they never meet these).
const char* const KeyLeft = "Left";
const char* const KeyTop = "Top";
const char* const KeyWidth = "Width";
const char* const KeyHeight = "Height";
const char* const KeyMaximized = "Maximized";

// The largest window side the windowing systems we run on can express; a
// stored size beyond it (or below one pixel) is no size a window ever had.
constexpr int MaxWindowSide = 32767;

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool OnSomeScreen(const QRect& rect) {
  const auto screens = QGuiApplication::screens();
  return std::any_of(screens.begin(), screens.end(),
                     [&rect](const QScreen* screen) { return screen->availableGeometry().intersects(rect); });
}

}  // namespace

namespace {

std::string& RegisteredHostIniFileName() {
  static std::string name;
  return name;
}

}  // namespace

std::string HostIniFileName() {
  if (!RegisteredHostIniFileName().empty()) return RegisteredHostIniFileName();
  return SettingsFileName(QCoreApplication::applicationDirPath().toStdString());
}

void SetHostIniFileName(const std::string& fileName) { RegisteredHostIniFileName() = fileName; }

TFormStorage::TFormStorage(QWidget* form, std::string iniFileName, std::string section)
    : FForm(form), FIniFileName(std::move(iniFileName)), FSection(std::move(section)) {}

TFormStorage::~TFormStorage() = default;

void TFormStorage::AddProperty(const QString& controlName, const char* property, const QString& storedName) {
  FProperties.push_back({controlName, QByteArray(property), storedName});
}

QObject* TFormStorage::Control(const QString& name) const {
  if (!FForm) return nullptr;
  if (name.isEmpty() || name == FForm->objectName()) return FForm;
  return FForm->findChild<QObject*>(name);
}

std::string TFormStorage::Key(const TStoredProperty& stored) {
  return ToUtf8(stored.ControlName + QLatin1Char('_') + stored.StoredName);
}

void TFormStorage::Restore() {
  TIniFile ini(FIniFileName);
  for (const TStoredProperty& stored : FProperties) {
    QObject* control = Control(stored.ControlName);
    std::string key = Key(stored);
    if (!control || !ini.ValueExists(FSection, key)) continue;
    QVariant value(FromUtf8(ini.ReadString(FSection, key, "")));
    int index = control->metaObject()->indexOfProperty(stored.Property.constData());
    if (index < 0) {
      control->setProperty(stored.Property.constData(), value);
      continue;
    }
    // A value the property cannot take (text in a number field) leaves the
    // control as it is.
    QMetaProperty property = control->metaObject()->property(index);
    if (value.convert(property.metaType())) property.write(control, value);
  }
  if (StorePlacement) RestorePlacement(ini);
}

void TFormStorage::RestorePlacement(const TIniFile& ini) {
  if (!FForm) return;
  // A missing or unreadable number reads as one out of range.
  const int bad = std::numeric_limits<int>::min();
  int left = ini.ReadInteger(FSection, KeyLeft, bad);
  int top = ini.ReadInteger(FSection, KeyTop, bad);
  int width = ini.ReadInteger(FSection, KeyWidth, bad);
  int height = ini.ReadInteger(FSection, KeyHeight, bad);
  auto inRange = [](int value, int low) { return value >= low && value <= MaxWindowSide; };
  if (!inRange(left, -MaxWindowSide) || !inRange(top, -MaxWindowSide)) return;
  if (!inRange(width, 1) || !inRange(height, 1)) return;
  // A window that would open where no screen shows it (a monitor since
  // unplugged) keeps the place the system gives it.
  QRect rect(left, top, width, height);
  if (!OnSomeScreen(rect)) return;
  FForm->setGeometry(rect);
  if (ini.ReadBool(FSection, KeyMaximized, false))
    FForm->setWindowState(FForm->windowState() | Qt::WindowMaximized);
}

namespace {

bool WriteBack(TIniFile& ini, std::string* error) {
  if (ini.UpdateFile()) return true;
  if (error != nullptr) *error = ini.UpdateError();
  return false;
}

}  // namespace

bool TFormStorage::Save(std::string* error) {
  TIniFile ini(FIniFileName);
  for (const TStoredProperty& stored : FProperties) {
    QObject* control = Control(stored.ControlName);
    if (!control) continue;
    QVariant value = control->property(stored.Property.constData());
    if (!value.isValid()) continue;
    ini.WriteString(FSection, Key(stored), ToUtf8(value.toString()));
  }
  if (StorePlacement && FForm) {
    bool maximized = FForm->isMaximized();
    // The window's inner area (without the frame, whose size the window
    // system decides); a maximised window is stored with the place it
    // returns to.
    QRect normal = FForm->normalGeometry();
    QRect rect = maximized && normal.isValid() ? normal : FForm->geometry();
    ini.WriteInteger(FSection, KeyLeft, rect.x());
    ini.WriteInteger(FSection, KeyTop, rect.y());
    ini.WriteInteger(FSection, KeyWidth, rect.width());
    ini.WriteInteger(FSection, KeyHeight, rect.height());
    ini.WriteBool(FSection, KeyMaximized, maximized);
  }
  return WriteBack(ini, error);
}

TMRUList::TMRUList(std::string iniFileName, std::string section, int capacity)
    : FIniFileName(std::move(iniFileName)), FSection(std::move(section)), FCapacity(std::max(capacity, 0)) {}

void TMRUList::Add(const QString& fileName) {
  if (fileName.isEmpty() || FCapacity == 0) return;
  FItems.removeAll(fileName);
  FItems.prepend(fileName);
  while (FItems.size() > FCapacity) FItems.removeLast();
}

void TMRUList::Remove(const QString& fileName) { FItems.removeAll(fileName); }

void TMRUList::Load() {
  TIniFile ini(FIniFileName);
  FItems.clear();
  // Gaps, empty entries and repeats (a file edited by hand) are skipped.
  for (int i = 0; i < FCapacity; ++i) {
    QString name = FromUtf8(ini.ReadString(FSection, std::to_string(i), ""));
    if (!name.isEmpty() && !FItems.contains(name)) FItems.append(name);
  }
}

bool TMRUList::Save(std::string* error) const {
  TIniFile ini(FIniFileName);
  ini.EraseSection(FSection);
  for (qsizetype i = 0; i < FItems.size(); ++i) ini.WriteString(FSection, std::to_string(i), ToUtf8(FItems[i]));
  return WriteBack(ini, error);
}
