// The screens' contents of exo-objet: the exercise screen table of its action
// boxes, its instruction panel, its help screen and its verdict messages.
#include "engines/objet/screens.h"

#include "core/cp437.h"

namespace exo::objet {

namespace {

// The box tables below refer to these entries by index, so a new entry goes at the end or the
// tables change with it. Entry 0 is empty to let the numbering start at 1. Several entries share a
// place, such as 4, 9 and 12 at 21, 46, and so must not appear in the same box.
constexpr PositionedText kScreenTable[29] = {
    {},
    {21, 3, " Mémoire "_cp},   {21, 17, " Action "_cp}, {21, 30, " Grammaire "_cp}, {21, 46, " Menu "_cp},
    {21, 57, " Réponse "_cp},  {21, 57, "  "_cp},       {21, 64, " Fin "_cp},       {21, 74, " 0 "_cp},
    {21, 46, " C.O.D."_cp},    {21, 58, " C.O.I."_cp},  {21, 70, " Phrase"_cp},     {21, 46, "le"_cp},
    {21, 53, "la"_cp},         {21, 60, "les"_cp},      {21, 68, "l'"_cp},          {21, 75, "en"_cp},
    {18, 7, " lui "_cp},       {18, 17, " en "_cp},     {18, 26, " de lui "_cp},    {18, 39, " d'elle "_cp},
    {18, 52, " d'eux "_cp},    {18, 64, " d'elles "_cp}, {22, 7, " leur "_cp},      {22, 18, " y "_cp},
    {22, 26, " à  lui "_cp},   {22, 39, " à elle "_cp}, {22, 52, " à eux "_cp},     {22, 64, " à elles "_cp},
};

// Position 5 is entry 6, the blank case, which starts where "Réponse" stands in box 4.
constexpr uint8_t kBox1Entries[] = {1, 2, 3, 4, 6, 7, 8};
constexpr uint8_t kBox1Items[] = {1, 2, 3, 4, 6, 7, 8};
constexpr uint8_t kBox2Entries[] = {1, 2, 3, 9, 10, 11};
constexpr uint8_t kBox2Items[] = {1, 2, 3, 9, 10, 11};
// Positions 4 to 8 lead to entries 12 to 16, the five pronouns; pronounText expects the same
// choices 4 to 8, in this order.
constexpr uint8_t kBox3CodEntries[] = {1, 2, 3, 12, 13, 14, 15, 16};
constexpr uint8_t kBox3CodItems[] = {1, 2, 3, 12, 13, 14, 15, 16};
// A pronoun's position is its entry less 16: "leur" is entry 23, position 7, and also choice 7 in
// pronounText. Reordering one side alone would put another pronoun into the sentence.
constexpr uint8_t kBox3CoiEntries[] = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
constexpr uint8_t kBox3CoiItems[] = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
// With any other variant the items are the entries of their own number.
constexpr uint8_t kBox3OtherItems[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr uint8_t kBox4Entries[] = {1, 2, 3, 4, 5, 11};
constexpr uint8_t kBox4Items[] = {1, 2, 3, 4, 5, 11};

// actionBox picks from this list by fixed index. Box 3 takes three places, 2 to 4, which is why
// box 4 is at index 5.
constexpr ActionBox kBoxes[] = {
    {kBox1Entries, kBox1Items},
    {kBox2Entries, kBox2Items},
    {kBox3CodEntries, kBox3CodItems},
    {kBox3CoiEntries, kBox3CoiItems},
    {kBox3CoiEntries, kBox3OtherItems},
    {kBox4Entries, kBox4Items},
};

// The number plus half the text's length comes to about 38 on each line: 2 + 72 / 2 for the first,
// 18 + 40 / 2 for the third. A text of another length needs a new number to stay in line with the
// rest.
constexpr Instruction kInstructions[] = {
    {2, " choisissez la case vide (ou 0 s'il n'y a plus de complément de verbe). "_cp},
    {6, " choisissez les espaces de chaque côté du complément de verbe. "_cp},
    {18, " choisissez la case 'C.O.D. ou 'C.O.I'. "_cp},
    {18, " choisissez le pronom qui convient ...' "_cp},
    {10, " choisissez l'emplacement que devra occuper le pronom. "_cp},
    {10, " validez votre réponse en choisissant la case 'REPONSE'. "_cp},
};

// Each name is padded to 12 characters. The blank one stands for the empty case that is chosen to
// colour a complement.
constexpr std::string_view kHelpNames[] = {
    "    Menu    "_cp, "            "_cp, "     Fin    "_cp, "    C.O.D.  "_cp,
    "    C.O.I.  "_cp, "   Phrase   "_cp, "   Réponse  "_cp, "      0     "_cp,
};
// Paired with kHelpNames by index, so both lists keep the same order and length.
constexpr std::string_view kHelpExplanations[] = {
    "Pour retourner au menu."_cp,
    "Pour colorier le complément du verbe."_cp,
    "Lorsque l'exercice est fini."_cp,
    "Pour pronominaliser le complément direct du verbe."_cp,
    "Pour pronominaliser le complément indirect du verbe."_cp,
    "Pour revenir à la phrase de départ."_cp,
    "Pour valider votre réponse."_cp,
    "Pour dire qu'il n'y a plus de groupe complément."_cp,
};

// The index is the verdict's number, so the empty entries 0 and 8 hold the others in place.
constexpr VerdictText kVerdicts[10] = {
    {},
    {19, 19, "Vous n'avez pas trouvé le complément d'objet."_cp, {}},
    {19, 27, "Le pronom est mal choisi."_cp, {}},
    {19, 27, "Le pronom est mal placé."_cp, {}},
    {19, 27, "Il y a un complément d'objet."_cp, {}},
    {19, 23, "Il y a un autre complément d'objet."_cp, {}},
    {19, 32, "Réponse juste."_cp, {}},
    {19, 26, "Réponse juste,            "_cp, "mais vous l'avez déjà dit."_cp},
    {},
    {19, 22, "Erreur sur le choix COD ou COI."_cp, {}},
};

}  // namespace

// Built on the first call and then shared; being static, it stays valid for callers that keep the
// reference.
const EngineTexts& texts() {
  static const EngineTexts kTexts{
      kScreenTable,
      " Avec les touches fléchées du clavier, "_cp,
      kInstructions,
      HelpScreen{4, 2, 72, 19, 2, 17, kHelpNames, kHelpExplanations},
      kVerdicts,
      {"      Erreur :     "_cp, "   Fichier vide !  "_cp},
  };
  return kTexts;
}

const ActionBox& actionBox(int box, int variant) {
  switch (box) {
    case 2: return kBoxes[1];
    // Variants 1 and 2 match the complement kinds. Any other variant shows the C.O.I. entries but
    // gives items 1 to 12 instead of 17 to 28.
    case 3: return variant == 1 ? kBoxes[2] : variant == 2 ? kBoxes[3] : kBoxes[4];
    case 4: return kBoxes[5];
    // Box 1 and any unknown number end here, so the caller gets a real box in every case.
    default: return kBoxes[0];
  }
}

}  // namespace exo::objet
