// The screens' contents of exo-pronom: the exercise screen table of its action
// boxes (the third holds the eight subject pronouns), its instruction panel,
// its help screen and its verdict messages.
#include "engines/pronom/screens.h"

#include "core/cp437.h"

namespace exo::pronom {

namespace {

// Entry 0 is a filler that no box lists. Entries 11 to 18, the pronouns, spread over the whole row
// and overlap the others, which is why box 3 holds nothing else. "Réponse" (5) and the empty case
// (6) share column 57 and must stay in different boxes.
constexpr PositionedText kScreenTable[19] = {
    {},
    {21, 3, " Mémoire "_cp},  {21, 17, " Action "_cp},           {21, 30, " Grammaire "_cp},
    {21, 46, " Menu "_cp},    {21, 57, " Réponse "_cp},          {21, 57, "  "_cp},
    {21, 64, " Fin "_cp},     {21, 46, " Pronominalisation "_cp}, {21, 70, " Phrase"_cp},
    {21, 74, " 0 "_cp},       {21, 5, " je "_cp},                {21, 13, " tu "_cp},
    {21, 21, " il "_cp},      {21, 29, " elle "_cp},             {21, 39, " nous "_cp},
    {21, 49, " vous "_cp},    {21, 59, " ils "_cp},              {21, 68, " elles "_cp},
};

// Each box draws the entries of its items, in the items' order.
constexpr uint8_t kBox1[] = {1, 2, 3, 4, 6, 7, 10};
// Positions 4 and 5 are tested in pronom.cpp as kPronominalisation and kKindPhrase, so the order
// matters.
constexpr uint8_t kBox2[] = {1, 2, 3, 8, 9};
// The position in this list is the pronoun's number, as recorded in the AnswerKey and used by
// subjectPronounText(). Entry 14, " elle ", stands fourth and gives 4; a reordering would change
// what existing exercise files mean.
constexpr uint8_t kBox3[] = {11, 12, 13, 14, 15, 16, 17, 18};
// The empty case of box 1 gives way to "Réponse" at the same column, and "Phrase" comes last.
constexpr uint8_t kBox4[] = {1, 2, 3, 4, 5, 9};

constexpr ActionBox kBoxes[] = {
    {kBox1, kBox1},
    {kBox2, kBox2},
    {kBox3, kBox3},
    {kBox4, kBox4},
};

// The lines follow states 1 to 6 of the engine's step(), from the empty case to the validation.
constexpr Instruction kInstructions[] = {
    {10, " choisissez la case vide (ou 0 s'il n'y a plus de sujet). "_cp},
    {10, " choisissez les espaces de chaque côté du groupe-sujet. "_cp},
    {18, " choisissez la case 'PRONOMINALISATION'. "_cp},
    {18, " choisissez le pronom qui convient ...' "_cp},
    {10, " choisissez l'emplacement que devra occuper le pronom. "_cp},
    {10, " validez votre réponse en choisissant la case 'REPONSE'. "_cp},
};

// Paired by position with kHelpExplanations; the blank second name is the empty case. Each name is
// padded to twelve characters.
constexpr std::string_view kHelpNames[] = {
    "    Menu    "_cp, "            "_cp, "     Fin    "_cp, "   Pronom   "_cp,
    "   Phrase   "_cp, "   Réponse  "_cp, "      0     "_cp,
};
constexpr std::string_view kHelpExplanations[] = {
    "Pour retourner au menu."_cp,
    "Pour colorier le groupe-sujet."_cp,
    "Lorsque l'exercice est fini."_cp,
    "Pour pronominaliser le groupe-sujet."_cp,
    "Pour revenir à la phrase de départ."_cp,
    "Pour valider votre réponse."_cp,
    "Pour dire qu'il n'y a plus de groupe-sujet."_cp,
};

// Indexed by the Message numbers of pronom.cpp, 1 to 7. The last verdict alone has a second line.
constexpr VerdictText kVerdicts[8] = {
    {},
    {19, 23, "Vous n'avez pas trouvé le sujet."_cp, {}},
    {19, 27, "Le pronom est mal choisi."_cp, {}},
    {19, 27, "Le pronom est mal placé."_cp, {}},
    {19, 31, "Il y a un sujet."_cp, {}},
    {19, 27, "Il y a un autre sujet."_cp, {}},
    {19, 32, "Réponse juste."_cp, {}},
    {19, 26, "Réponse juste,"_cp, "mais vous l'avez déjà dit."_cp},
};

}  // namespace

// Built at the first call; the reference stays valid until the program ends.
const EngineTexts& texts() {
  static const EngineTexts kTexts{
      kScreenTable,
      " Avec les touches fléchées du clavier, "_cp,
      kInstructions,
      HelpScreen{8, 3, 67, 17, 2, 18, kHelpNames, kHelpExplanations},
      kVerdicts,
      {"      Erreur :     "_cp, "   Fichier vide !  "_cp},
  };
  return kTexts;
}

const ActionBox& actionBox(int box) {
  // A number out of range falls back to box 1, so 0 and 5 both give kBoxes[0].
  if (box < 1 || box > 4) box = 1;
  return kBoxes[box - 1];
}

}  // namespace exo::pronom
