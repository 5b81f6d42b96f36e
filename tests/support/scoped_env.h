#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace jz::test {

// Sets an environment variable for the lifetime of the object, then puts
// back what was there (or unsets it).
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    qputenv(name, value);
  }
  ~TScopedEnv() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

}  // namespace jz::test
