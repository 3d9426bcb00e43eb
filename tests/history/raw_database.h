// A history file seen without the history library: SQL run straight on the file, to build files
// by hand (older, newer or another program's) and to look at what the library wrote.
#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <chrono>
#include <future>
#include <initializer_list>
#include <ostream>
#include <thread>

// Failed checks show texts as UTF-8.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace qinglan::test_support {

class RawDatabase {
 public:
  explicit RawDatabase(const QString& file) : name_(QStringLiteral(u"raw-%1").arg(++made_)) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral(u"QSQLITE"), name_);
    db.setDatabaseName(file);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
  }
  ~RawDatabase() {
    {
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // UTF-16 literals: narrow ones are code-page-936 bytes.
  void Exec(std::initializer_list<const char16_t*> statements) const {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    for (const char16_t* statement : statements) {
      const QString text = QString::fromUtf16(statement);
      EXPECT_TRUE(query.exec(text)) << text.toStdString() << ": " << query.lastError().text().toStdString();
    }
  }

  // Whether SQLite took the statement.
  [[nodiscard]] bool TryExec(const QString& statement) const {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    return query.exec(statement);
  }

  // The first column of the first row, or an invalid QVariant.
  [[nodiscard]] QVariant Value(const QString& select) const {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.exec(select)) {
      ADD_FAILURE() << select.toStdString() << ": " << query.lastError().text().toStdString();
      return {};
    }
    return query.next() ? query.value(0) : QVariant();
  }
  [[nodiscard]] qint64 Int(const QString& select) const { return Value(select).toLongLong(); }

  // Every value of the first column.
  [[nodiscard]] QStringList Column(const QString& select) const {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    EXPECT_TRUE(query.exec(select)) << select.toStdString();
    QStringList values;
    while (query.next()) values << query.value(0).toString();
    return values;
  }

 private:
  static inline int made_ = 0;
  QString name_;
};

// Another program's connection holding the file's write lock (BEGIN EXCLUSIVE) on a thread of its
// own, since a Qt SQL connection stays on the thread that made it, until told to let go.
class WriteLockHolder {
 public:
  explicit WriteLockHolder(const QString& file) {
    thread_ = std::thread([this, file] {
      const QString name = QStringLiteral(u"lock-holder");
      {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral(u"QSQLITE"), name);
        db.setDatabaseName(file);
        QSqlQuery query(db);
        held_.set_value(db.open() && query.exec(QStringLiteral(u"BEGIN EXCLUSIVE")));
        std::this_thread::sleep_for(release_.get_future().get());
        query.exec(QStringLiteral(u"COMMIT"));
        query.finish();
        db.close();
      }
      QSqlDatabase::removeDatabase(name);
    });
  }
  ~WriteLockHolder() {
    if (!released_) release_.set_value(std::chrono::milliseconds(0));
    if (thread_.joinable()) thread_.join();
  }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

  bool Held() { return held_.get_future().get(); }
  // Lets go after a while, without waiting for it.
  void ReleaseAfter(std::chrono::milliseconds delay) {
    released_ = true;
    release_.set_value(delay);
  }
  // Lets go, and returns once it has.
  void Release() {
    ReleaseAfter(std::chrono::milliseconds(0));
    thread_.join();
    thread_ = std::thread();
  }

 private:
  std::promise<bool> held_;
  std::promise<std::chrono::milliseconds> release_;
  bool released_ = false;
  std::thread thread_;
};

}  // namespace qinglan::test_support
