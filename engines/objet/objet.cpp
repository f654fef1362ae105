#include "engines/objet/objet.h"

#include "core/cp437.h"
#include "core/driver.h"
#include "core/program.h"
#include "engines/objet/records.h"
#include "engines/objet/screens.h"

namespace exo::objet {

namespace {

class ObjetEngine : public Engine {
 public:
  explicit ObjetEngine(Program& program) : program_(program) {}

  std::string_view programName() const override { return "exo-objet"; }
  const RecordLayout& layout() const override { return kLayout; }
  std::array<std::string_view, 4> defaultExerciseNames() const override {
    return {"ZABCOB1.EXO", "ZABCOB2.EXO", "ZABCOB3.EXO", "ZABCOB4.EXO"};
  }
  const CoreDifferences& differences() const override {
    static const CoreDifferences kDifferences{};
    return kDifferences;
  }
  const EngineTexts& texts() const override { return objet::texts(); }
  const ActionBox& actionBox(int box, int variant) const override { return objet::actionBox(box, variant); }
  int endState() const override { return 7; }

  void step(DriverRun&) override { program_.state().driverExit = 2; }
  int showExplanations() override { return 0; }
  int showWorkedAnswer(const std::string&) override { return 0; }

 private:
  Program& program_;
};

}  // namespace

std::unique_ptr<Engine> makeEngine(Program& program) { return std::make_unique<ObjetEngine>(program); }

}  // namespace exo::objet
