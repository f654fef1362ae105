// The screens' contents of exo-sujet: the exercise screen table of its three
// action boxes, its instruction panel, its help screen, its verdict messages
// and its empty-exercise message.
#include "engines/sujet/screens.h"

#include "core/cp437.h"

namespace exo::sujet {

namespace {

// No box lists entry 0, so the numbers count from 1. Entry 8 is twenty characters wide and covers
// the columns of "Menu", "Réponse" and "Fin"; entries 9 and 10 overlap as well. Such entries must
// be kept in different boxes.
constexpr PositionedText kScreenTable[11] = {
    {},
    {21, 3, " Mémoire "_cp},
    {21, 17, " Action "_cp},
    {21, 30, " Grammaire "_cp},
    {21, 46, " Menu "_cp},
    {21, 57, " Réponse "_cp},
    {21, 57, "  "_cp},
    {21, 64, " Fin "_cp},
    {21, 46, " C'est  ... qui ... "_cp},
    {21, 71, "Phrase"_cp},
    {21, 74, " 0 "_cp},
};

constexpr uint8_t kBox1[] = {1, 2, 3, 4, 6, 7, 10};
// The engine's boxItem() tests positions 4 and 5 of this box for the framing and for "Phrase", so
// the order matters.
constexpr uint8_t kBox2[] = {1, 2, 3, 8, 9};
// "Réponse" takes the column that the empty case has in box 1.
constexpr uint8_t kBox3[] = {1, 2, 3, 4, 5, 9};

// Each box draws the entries of its items.
constexpr ActionBox kBoxes[] = {{kBox1, kBox1}, {kBox2, kBox2}, {kBox3, kBox3}};

// The lines follow states 1 to 5 of the engine's step(), from the empty case to the validation.
constexpr Instruction kInstructions[] = {
    {10, " choisissez la case vide (ou 0 s'il n'y a plus de sujet). "_cp},
    {10, " choisissez les espaces de chaque côté du groupe-sujet. "_cp},
    {20, " choisissez la case 'C'est ... qui ...' "_cp},
    {10, " choisissez l'emplacement que devra occuper le groupe-sujet. "_cp},
    {10, " validez votre réponse en choisissant la case 'REPONSE'. "_cp},
};

// Paired by position with kHelpExplanations; the blank second name is the empty case. Each name is
// padded to fifteen characters, the width of " C'est ... qui ".
constexpr std::string_view kHelpNames[] = {
    "     Menu      "_cp, "               "_cp, "     Fin       "_cp, " C'est ... qui "_cp,
    "    Phrase     "_cp, "    Réponse    "_cp, "       0       "_cp,
};
constexpr std::string_view kHelpExplanations[] = {
    "Pour retourner au menu."_cp,
    "Pour colorier le groupe-sujet."_cp,
    "Lorsque l'exercice est fini."_cp,
    "Pour reconnaître le groupe-sujet."_cp,
    "Pour revenir à la phrase de départ."_cp,
    "Pour valider votre réponse."_cp,
    "Pour dire qu'il n'y a plus de groupe-sujet."_cp,
};

// Indexed by the Message numbers of screens.h, so a new message needs its entry at the same place.
// The last verdict alone has a second line.
constexpr VerdictText kVerdicts[7] = {
    {},
    {19, 23, "Vous n'avez pas trouvé le sujet."_cp, {}},
    {19, 28, "Le sujet est mal placé."_cp, {}},
    {19, 31, "Il y a un sujet."_cp, {}},
    {19, 27, "Il y a un autre sujet."_cp, {}},
    {19, 32, "Réponse juste."_cp, {}},
    {19, 26, "Réponse juste,"_cp, "mais vous l'avez déjà dit."_cp},
};

}  // namespace

// Built at the first call; later calls return the same object, which lasts until the program ends.
const EngineTexts& texts() {
  static const EngineTexts kTexts{
      kScreenTable,
      " Avec les touches fléchées du clavier, "_cp,
      kInstructions,
      HelpScreen{8, 3, 67, 17, 2, 22, kHelpNames, kHelpExplanations},
      kVerdicts,
      {"     Erreur :      "_cp, "   fichier vide !  "_cp},
  };
  return kTexts;
}

const ActionBox& actionBox(int box) {
  switch (box) {
    case 2: return kBoxes[1];
    case 3: return kBoxes[2];
    // Box 1 and any number without a box of its own end here, so the index cannot leave the table.
    default: return kBoxes[0];
  }
}

}  // namespace exo::sujet
