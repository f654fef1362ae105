// The screens' contents of exo-phrase: the exercise screen table of its five
// action boxes, its instruction panel, its help screen and its verdict messages.
#include "engines/phrase/screens.h"

#include "core/cp437.h"

namespace exo::phrase {

namespace {

// Boxes refer to these entries by index, and no box lists entry 0, so the empty slot keeps the
// numbers counting from 1. Entries 4, 9, 10 and 13 share column 46, and 5 and 8 share column 57:
// two that overlap must not be put in the same box.
constexpr PositionedText kScreenTable[14] = {
    {},
    {21, 3, " Mémoire "_cp},
    {21, 17, " Action "_cp},
    {21, 30, " Grammaire "_cp},
    {21, 46, " Menu "_cp},
    {21, 57, "  "_cp},
    {21, 64, " Fin "_cp},
    {21, 74, " 0 "_cp},
    {21, 57, " Réponse "_cp},
    {21, 46, " ...Déplacement.... "_cp},
    {21, 46, "Déplace"_cp},
    {21, 58, "Supprime"_cp},
    {21, 71, "Phrase"_cp},
    {21, 46, " ...Suppression.... "_cp},
};

constexpr uint8_t kBox1[] = {1, 2, 3, 4, 5, 6, 7};
// "Phrase" is the fifth item here, right after the action itself.
constexpr uint8_t kBox2[] = {1, 2, 3, 9, 12};
constexpr uint8_t kBox3[] = {1, 2, 3, 10, 11, 12};
// Box 4 has two lists with the same five numbers. They differ at the end: the items put
// "...Suppression...." (13) fourth and "Phrase" (12) fifth, the order box 2 gives its own action
// and "Phrase". An entry added to one list belongs in the other too.
constexpr uint8_t kBox4Entries[] = {1, 2, 3, 12, 13};
constexpr uint8_t kBox4Items[] = {1, 2, 3, 13, 12};
constexpr uint8_t kBox5[] = {1, 2, 3, 4, 8, 12};

// Box n stands at index n - 1, which actionBox() relies on.
constexpr ActionBox kBoxes[] = {
    {kBox1, kBox1}, {kBox2, kBox2}, {kBox3, kBox3}, {kBox4Entries, kBox4Items}, {kBox5, kBox5},
};

constexpr Instruction kInstructions[] = {
    {2, " choisissez la case vide (ou 0 s'il n'y a plus de complément de phrase). "_cp},
    {6, " choisissez les espaces de chaque côté du complément de phrase. "_cp},
    {17, " choisissez la case '...Déplacement....'. "_cp},
    {4, " choisissez l'emplacement que devra occuper le complément de phrase. "_cp},
    {11, " choisissez la case 'Déplace' ou la case 'Supprime'. "_cp},
    {17, " choisissez la case '...Suppression....'. "_cp},
    {10, " validez votre réponse en choisissant la case 'REPONSE'. "_cp},
};

// Paired by position with kHelpExplanations. The second name is blank because it stands for the
// empty case of box 1. Each name is padded to eleven characters.
constexpr std::string_view kHelpNames[] = {
    "   Menu    "_cp, "           "_cp, "    Fin    "_cp, "  Déplace  "_cp,
    "  Supprime "_cp, "  Phrase   "_cp, "  Réponse  "_cp, "     0     "_cp,
};
constexpr std::string_view kHelpExplanations[] = {
    "Pour retourner au menu."_cp,
    "Pour colorier le groupe complément de phrase."_cp,
    "Lorsque l'exercice est fini."_cp,
    "(ou 'Déplacement')... pour déplacer le complément."_cp,
    "(ou 'Suppression')... pour supprimer le complément."_cp,
    "Pour revenir à la phrase de départ."_cp,
    "Pour valider votre réponse."_cp,
    "Pour dire qu'il n'y a plus de complément de phrase."_cp,
};

// Indexed by the Message numbers of screens.h. Slots 0 and 7 are empty because no message has
// those numbers: kAlreadyFound is 6 and kMustMove is set to 8.
constexpr VerdictText kVerdicts[9] = {
    {},
    {19, 16, "Vous n'avez pas trouvé le complément de phrase."_cp, {}},
    {19, 17, "Le complément est juste mais il est mal placé."_cp, {}},
    {19, 29, "Il y a un complément de phrase."_cp, {}},
    {19, 21, "Il y a un autre complément de phrase."_cp, {}},
    {19, 32, "Réponse juste."_cp, {}},
    {19, 21, "Réponse juste,"_cp, "mais vous avez déjà trouvé ce complément."_cp},
    {},
    {19, 22, "Vous devez effectuer un DEPLACEMENT."_cp, {}},
};

}  // namespace

// Built at the first call and kept until the program ends, so callers may hold on to the
// reference.
const EngineTexts& texts() {
  static const EngineTexts kTexts{
      kScreenTable,
      " Avec les touches fléchées du clavier,    "_cp,
      kInstructions,
      HelpScreen{6, 3, 69, 19, 2, 16, kHelpNames, kHelpExplanations},
      kVerdicts,
      {"      Erreur :     "_cp, "   Fichier vide !  "_cp},
  };
  return kTexts;
}

// A number outside 1 to 5 gives box 1: 0 and 6 both read kBoxes[0], while 5 reads kBoxes[4].
const ActionBox& actionBox(int box) { return kBoxes[box >= 1 && box <= 5 ? box - 1 : 0]; }

}  // namespace exo::phrase
