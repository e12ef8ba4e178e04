#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// Reader and writer of the settings file: an XML document "preferences" with an "app" element
// naming the program and version that wrote it and an "items" element holding every setting as a
// typed "item" under a key, and keyed lists as nested "items" elements. It knows nothing of the
// individual settings; the settings record asks for each one by key with its current value as
// the default. One object serves one save or one load.
//
// The tree is a small one of our own (elements and text nodes, whitespace kept), filled through
// QXmlStreamReader and written through QXmlStreamWriter.
class claPreferencesXml {
 public:
  // One node of the document: an element (Name not empty) or a text node (Name empty).
  struct Node {
    QString Name;  // local name, any prefix stripped when read
    QString Text;  // the text of a text node
    QList<QPair<QString, QString>> Attributes;
    std::vector<std::unique_ptr<Node>> Children;

    bool IsElement() const { return !Name.isEmpty(); }
    // Attribute by local name without regard to case; a missing attribute is the empty text.
    QString Attribute(QStringView name) const;
    void SetAttribute(const QString& name, const QString& value);
    Node* AppendElement(const QString& name);
    void AppendText(const QString& text);
  };

  claPreferencesXml(const QString& appName, const QString& version);
  ~claPreferencesXml();
  claPreferencesXml(const claPreferencesXml&) = delete;
  claPreferencesXml& operator=(const claPreferencesXml&) = delete;

  // The document; absent after a Load that could not read the file.
  const Node* Xml() const { return mXml.get(); }
  const Node* Root() const { return mRoot; }
  const Node* Items() const { return mItems; }
  const Node* AppElement() const { return mApp; }

  // Appends an item to the parent (the settings element when none). Text, Boolean, 32/64-bit
  // integers and doubles are stored with their type; any other kind leaves a key-only item and
  // is reported.
  void SetItem(const QString& key, const QVariant& value, Node* parent = nullptr);
  // A new list element, not yet in the document; fill it with SetItem, attach it with SetItems.
  std::unique_ptr<Node> NewItems() const;
  void SetItems(const QString& key, std::unique_ptr<Node> list);

  // The first "item" child of the parent (the settings element when none) whose key matches
  // without regard to case, decoded; the default when there is none or no settings element.
  QVariant GetItem(const QString& key, const QVariant& fallback, const Node* parent = nullptr) const;
  // The first list element under the key among the settings element's children, or none.
  const Node* GetItems(const QString& key) const;
  // Decodes one item by its "type". The default for no element, an unknown type (reported),
  // and for a number item whose text is missing or not a number.
  QVariant GetItemValue(const Node* item, const QVariant& fallback) const;

  // The document as indented UTF-8 XML.
  QByteArray ToBytes() const;
  // Writes the file atomically: the old file stays when any step fails. Returns false with a
  // reason in errorText.
  bool Save(const QString& path, QString* errorText) const;
  // Replaces the document with the file's content. A missing, unreadable or malformed file
  // leaves no document (Xml() is null) and reports nothing.
  void Load(const QString& path);
  void LoadBytes(const QByteArray& bytes);

  // Where problems with single values go; the item's key and the offending type text (read) or
  // value kind (written). Without a receiver they are logged.
  enum class Problem { UnknownType, UnsupportedValue };
  std::function<void(Problem problem, const QString& key, const QString& detail)> Report;

  // The text forms of numbers, independent of the user's locale.
  static QString DoubleText(double value);
  // Reads a whole text as a number (surrounding blanks allowed); false for anything else,
  // non-finite values included.
  static bool ParseDouble(const QString& text, double* value);
  // An integer exactly when the text is one; otherwise a number truncated toward zero.
  static bool ParseInteger(const QString& text, qint64* value);

 private:
  void ReportProblem(Problem problem, const QString& key, const QString& detail) const;

  std::unique_ptr<Node> mXml;  // the document node; its first element child is the root
  Node* mRoot = nullptr;
  Node* mApp = nullptr;
  Node* mItems = nullptr;
};
