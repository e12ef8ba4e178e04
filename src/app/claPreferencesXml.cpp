#include "claPreferencesXml.h"

#include "claException.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cerrno>
#include <cmath>
#include <limits>

namespace {
// Deeper nesting is no settings file; the limit keeps a hostile file from exhausting the stack
// of the recursive tree code.
constexpr int kMaxDepth = 64;
// The double form keeps at most this many decimals.
constexpr int kMaxDecimals = 28;

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString LocalName(QStringView qualified) {
  const qsizetype colon = qualified.lastIndexOf(u':');
  return (colon < 0 ? qualified : qualified.mid(colon + 1)).toString();
}

// Characters that XML 1.0 cannot carry would make the whole file unreadable at the next start,
// losing every setting; they are left out of the written text instead.
QString XmlSafe(const QString& text) {
  auto allowed = [](char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
  };
  bool clean = true;
  for (char32_t c : text.toUcs4()) {
    if (!allowed(c)) {
      clean = false;
      break;
    }
  }
  if (clean) return text;
  QString out;
  out.reserve(text.size());
  for (char32_t c : text.toUcs4()) {
    if (allowed(c)) out.append(QString::fromUcs4(&c, 1));
  }
  return out;
}

// The value of an item's first child node, as the type forms read it.
const claPreferencesXml::Node* FirstChild(const claPreferencesXml::Node* item) {
  return item->Children.empty() ? nullptr : item->Children.front().get();
}

void WriteText(QXmlStreamWriter& w, const QString& text) {
  // A carriage return written as itself would come back as a line feed (XML end-of-line
  // handling); as a character reference it survives.
  const QString safe = XmlSafe(text);
  qsizetype start = 0;
  for (qsizetype i = 0; i < safe.size(); ++i) {
    if (safe.at(i) == u'\r') {
      if (i > start) w.writeCharacters(safe.mid(start, i - start));
      w.writeEntityReference(QStringLiteral("#13"));
      start = i + 1;
    }
  }
  if (start < safe.size()) w.writeCharacters(safe.mid(start));
}

void WriteNode(QXmlStreamWriter& w, const claPreferencesXml::Node& node) {
  if (!node.IsElement()) {
    WriteText(w, node.Text);
    return;
  }
  w.writeStartElement(node.Name);
  for (const auto& [name, value] : node.Attributes) w.writeAttribute(name, XmlSafe(value));
  for (const auto& child : node.Children) WriteNode(w, *child);
  w.writeEndElement();
}
}  // namespace

QString claPreferencesXml::Node::Attribute(QStringView name) const {
  for (const auto& [n, v] : Attributes) {
    if (SameName(n, name)) return v;
  }
  return QString();
}

void claPreferencesXml::Node::SetAttribute(const QString& name, const QString& value) {
  for (auto& [n, v] : Attributes) {
    if (SameName(n, name)) {
      v = value;
      return;
    }
  }
  Attributes.append({name, value});
}

claPreferencesXml::Node* claPreferencesXml::Node::AppendElement(const QString& name) {
  auto node = std::make_unique<Node>();
  node->Name = name;
  Children.push_back(std::move(node));
  return Children.back().get();
}

void claPreferencesXml::Node::AppendText(const QString& text) {
  // Adjacent text (character data split by entities or CDATA sections) is one node.
  if (!Children.empty() && !Children.back()->IsElement()) {
    Children.back()->Text += text;
    return;
  }
  auto node = std::make_unique<Node>();
  node->Text = text;
  Children.push_back(std::move(node));
}

claPreferencesXml::claPreferencesXml(const QString& appName, const QString& version)
    : mXml(std::make_unique<Node>()) {
  mRoot = mXml->AppendElement(QStringLiteral("preferences"));
  mApp = mRoot->AppendElement(QStringLiteral("app"));
  mApp->AppendElement(QStringLiteral("name"))->AppendText(appName);
  mApp->AppendElement(QStringLiteral("version"))->AppendText(version);
  mItems = mRoot->AppendElement(QStringLiteral("items"));
}

claPreferencesXml::~claPreferencesXml() = default;

void claPreferencesXml::ReportProblem(Problem problem, const QString& key, const QString& detail) const {
  if (Report) {
    Report(problem, key, detail);
    return;
  }
  qWarning().noquote() << "Settings file:" << (problem == Problem::UnknownType ? "unknown type" : "unsupported value")
                       << detail << "for key" << key;
}

void claPreferencesXml::SetItem(const QString& key, const QVariant& value, Node* parent) {
  Node* target = parent ? parent : mItems;
  if (!target) return;
  Node* item = target->AppendElement(QStringLiteral("item"));
  if (!key.isEmpty()) item->SetAttribute(QStringLiteral("key"), key);
  switch (value.typeId()) {
    case QMetaType::QString:
      item->SetAttribute(QStringLiteral("type"), QStringLiteral("string"));
      // The empty text is an item without content.
      if (!value.toString().isEmpty()) item->AppendText(value.toString());
      return;
    case QMetaType::Bool:
      item->SetAttribute(QStringLiteral("type"), QStringLiteral("boolean"));
      item->AppendText(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
      return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      item->SetAttribute(QStringLiteral("type"), QStringLiteral("integer"));
      item->AppendText(value.toString());
      return;
    case QMetaType::Double:
      item->SetAttribute(QStringLiteral("type"), QStringLiteral("double"));
      item->AppendText(DoubleText(value.toDouble()));
      return;
    default:
      ReportProblem(Problem::UnsupportedValue, key, QString::number(value.typeId()));
      return;
  }
}

std::unique_ptr<claPreferencesXml::Node> claPreferencesXml::NewItems() const {
  auto list = std::make_unique<Node>();
  list->Name = QStringLiteral("items");
  return list;
}

void claPreferencesXml::SetItems(const QString& key, std::unique_ptr<Node> list) {
  if (!list || !mItems) return;
  list->SetAttribute(QStringLiteral("key"), key);
  mItems->Children.push_back(std::move(list));
}

QVariant claPreferencesXml::GetItem(const QString& key, const QVariant& fallback, const Node* parent) const {
  const Node* source = parent ? parent : mItems;
  if (!source) return fallback;
  for (const auto& child : source->Children) {
    if (child->IsElement() && SameName(child->Name, u"item") && SameName(child->Attribute(u"key"), key))
      return GetItemValue(child.get(), fallback);
  }
  return fallback;
}

const claPreferencesXml::Node* claPreferencesXml::GetItems(const QString& key) const {
  if (!mItems) return nullptr;
  for (const auto& child : mItems->Children) {
    if (child->IsElement() && SameName(child->Name, u"items") && SameName(child->Attribute(u"key"), key))
      return child.get();
  }
  return nullptr;
}

QVariant claPreferencesXml::GetItemValue(const Node* item, const QVariant& fallback) const {
  if (!item) return fallback;
  const QString type = item->Attribute(u"type");
  const Node* first = FirstChild(item);
  // An element child has no value of its own; it reads as the empty text.
  const QString text = first && !first->IsElement() ? first->Text : QString();
  if (SameName(type, u"string")) return QVariant(text);
  if (SameName(type, u"boolean")) {
    if (!first) return fallback;
    return QVariant(SameName(text, u"true"));
  }
  if (SameName(type, u"integer")) {
    qint64 v = 0;
    if (!first || !ParseInteger(text, &v)) return fallback;
    return QVariant(v);
  }
  if (SameName(type, u"double")) {
    double v = 0;
    if (!first || !ParseDouble(text, &v)) return fallback;
    return QVariant(v);
  }
  ReportProblem(Problem::UnknownType, item->Attribute(u"key"), type);
  return fallback;
}

QString claPreferencesXml::DoubleText(double value) {
  if (!std::isfinite(value)) return QString::number(value);
  // Shortest text that reads back to the same double, in fixed notation; beyond 28 decimals
  // the value is rounded there, so tiny values become 0.0.
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  qsizetype dot = text.indexOf(u'.');
  if (dot >= 0 && text.size() - dot - 1 > kMaxDecimals) {
    text = QString::number(value, 'f', kMaxDecimals);
    while (text.endsWith(u'0')) text.chop(1);
    dot = text.indexOf(u'.');
  }
  if (dot < 0) {
    text += QStringLiteral(".0");
  } else if (dot == text.size() - 1) {
    text += u'0';
  }
  // No minus sign for a value that is not negative (-0.0, or a negative value rounded to 0).
  if (text.startsWith(u'-') && QStringView(text).mid(1).toString().toDouble() == 0.0) text.remove(0, 1);
  return text;
}

bool claPreferencesXml::ParseDouble(const QString& text, double* value) {
  bool ok = false;
  // QString::toDouble reads in the C locale: a period as decimal separator, no grouping.
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  *value = d;
  return true;
}

bool claPreferencesXml::ParseInteger(const QString& text, qint64* value) {
  const QString t = text.trimmed();
  bool ok = false;
  const qint64 exact = t.toLongLong(&ok);
  if (ok) {
    *value = exact;
    return true;
  }
  double d = 0;
  if (!ParseDouble(t, &d)) return false;
  d = std::trunc(d);
  // Outside the 64-bit range a conversion would be undefined; such a text is no integer of ours.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
  *value = static_cast<qint64>(d);
  return true;
}

QByteArray claPreferencesXml::ToBytes() const {
  QByteArray bytes;
  if (!mXml) return bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QXmlStreamWriter w(&buffer);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartDocument();
  for (const auto& child : mXml->Children) WriteNode(w, *child);
  w.writeEndDocument();
  return bytes;
}

bool claPreferencesXml::Save(const QString& path, QString* errorText) const {
  const QByteArray bytes = ToBytes();
  QSaveFile file(path);
  // The system's reason, in the user's language, rather than Qt's English one.
  const auto fail = [&](int error) {
    if (errorText) *errorText = claFileSystemException::ReasonOf(file, error);
    return false;
  };
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) return fail(errno);
  errno = 0;
  if (file.write(bytes) != bytes.size()) {
    const int error = errno;
    file.cancelWriting();
    return fail(error);
  }
  errno = 0;
  if (!file.commit()) return fail(errno);
  return true;
}

void claPreferencesXml::Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    mRoot = mApp = mItems = nullptr;
    mXml.reset();
    return;
  }
  LoadBytes(file.readAll());
}

void claPreferencesXml::LoadBytes(const QByteArray& bytes) {
  mRoot = mApp = mItems = nullptr;
  mXml.reset();

  auto document = std::make_unique<Node>();
  QXmlStreamReader reader(bytes);
  // Prefixes are ignored rather than resolved, so an undeclared prefix is no failure.
  reader.setNamespaceProcessing(false);
  std::vector<Node*> open{document.get()};
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        if (static_cast<int>(open.size()) > kMaxDepth) {
          reader.raiseError(QStringLiteral("nesting too deep"));
          break;
        }
        Node* element = open.back()->AppendElement(LocalName(reader.qualifiedName()));
        for (const QXmlStreamAttribute& a : reader.attributes())
          element->Attributes.append({LocalName(a.qualifiedName()), a.value().toString()});
        open.push_back(element);
        break;
      }
      case QXmlStreamReader::EndElement:
        if (open.size() > 1) open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        // Whitespace between elements stays in the tree, as text nodes.
        if (open.size() > 1) open.back()->AppendText(reader.text().toString());
        break;
      default:
        break;
    }
  }
  if (reader.hasError()) return;

  Node* root = nullptr;
  for (const auto& child : document->Children) {
    if (child->IsElement()) {
      root = child.get();
      break;
    }
  }
  if (!root) return;
  mXml = std::move(document);
  mRoot = root;
  // When a name occurs more than once the last such child counts.
  for (const auto& child : root->Children) {
    if (!child->IsElement()) continue;
    if (SameName(child->Name, u"app")) mApp = child.get();
    if (SameName(child->Name, u"items")) mItems = child.get();
  }
}
