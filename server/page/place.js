// A pupil's seat in the browser: the 80 x 25 screen of the program that the
// server runs for this seat, its keys, its tones and its printouts. The
// messages are those of platform/web/seat_protocol.h.
"use strict";
(function () {
  const CODE = document.body.dataset.code;
  const PROGRAMME = document.body.dataset.programme;
  const GLYPHES = JSON.parse(document.getElementById("glyphes").textContent);
  const COLONNES = 80, LIGNES = 25;
  const PC = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
              "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"];
  const M = { cellules: 1, curseur: 2, bord: 3, son: 4, cloche: 5, impression: 6, attente: 7, affichage: 9,
              place: 0x20, fin: 0x21, touche: 0x40, caractere: 0x41, depart: 0x43 };
  const MOD = { maj: 1, alt: 2, ctrl: 4 };
  const NOMMEES = { Enter: 1, Tab: 2, Backspace: 3, Escape: 4, ArrowUp: 5, ArrowDown: 6, ArrowLeft: 7,
                    ArrowRight: 8, Home: 9, End: 10, PageUp: 11, PageDown: 12, Insert: 13, Delete: 14 };
  for (let n = 1; n <= 10; n++) NOMMEES["F" + n] = 14 + n;
  const FINS = { 1: "Le programme est terminé.", 2: "La place est restée trop longtemps sans touche.",
                 3: "Le serveur de la classe s'est arrêté.", 4: "Le programme s'est arrêté sur une erreur.",
                 5: "Cette place n'existe plus.", 6: "Aucune place n'a pu être ouverte (trop de places sont déjà ouvertes).",
                 7: "La connexion n'est pas revenue à temps." };

  const corps = document.body;
  const cadre = document.getElementById("cadre");
  const ecran = document.getElementById("ecran");
  const dessus = document.getElementById("dessus");
  const avis = document.getElementById("avis");
  const pinceau = dessus.getContext("2d");
  const cellules = new Uint8Array(COLONNES * LIGNES * 2);
  const spans = [];
  let couleur = true, curseur = { colonne: 0, ligne: 0, forme: 0 }, phase = true;
  let largeur = 8, hauteur = 16;
  corps.dataset.attentes = "0";
  window.exoSons = [];

  // The 25 rows of 80 characters: real text, one span a cell.
  for (let l = 0; l < LIGNES; l++) {
    const ligne = document.createElement("div");
    for (let c = 0; c < COLONNES; c++) {
      const s = document.createElement("span");
      s.textContent = " ";
      s.className = "f7 g0";
      ligne.appendChild(s);
      spans.push(s);
    }
    ecran.appendChild(ligne);
  }

  // Box frames, shades and blocks of code page 437 are drawn on the canvas
  // over the text (their text is kept, transparent), so that frames join
  // whatever the font: for each, the weight of its line up, down, left, right
  // (1 single, 2 double).
  const TRAITS = {};
  const T = (code, h, b, g, d) => { TRAITS[code] = [h, b, g, d]; };
  T(0xb3,1,1,0,0); T(0xb4,1,1,1,0); T(0xb5,1,1,2,0); T(0xb6,2,2,1,0); T(0xb7,0,2,1,0); T(0xb8,0,1,2,0);
  T(0xb9,2,2,2,0); T(0xba,2,2,0,0); T(0xbb,0,2,2,0); T(0xbc,2,0,2,0); T(0xbd,2,0,1,0); T(0xbe,1,0,2,0);
  T(0xbf,0,1,1,0); T(0xc0,1,0,0,1); T(0xc1,1,0,1,1); T(0xc2,0,1,1,1); T(0xc3,1,1,0,1); T(0xc4,0,0,1,1);
  T(0xc5,1,1,1,1); T(0xc6,1,1,0,2); T(0xc7,2,2,0,1); T(0xc8,2,0,0,2); T(0xc9,0,2,0,2); T(0xca,2,0,2,2);
  T(0xcb,0,2,2,2); T(0xcc,2,2,0,2); T(0xcd,0,0,2,2); T(0xce,2,2,2,2); T(0xcf,1,0,2,2); T(0xd0,2,0,1,1);
  T(0xd1,0,1,2,2); T(0xd2,0,2,1,1); T(0xd3,2,0,0,1); T(0xd4,1,0,0,2); T(0xd5,0,1,0,2); T(0xd6,0,2,0,1);
  T(0xd7,2,2,1,1); T(0xd8,1,1,2,2); T(0xd9,1,0,1,0); T(0xda,0,1,0,1);
  const BLOCS = { 0xdb: [0, 0, 1, 1], 0xdc: [0, 0.5, 1, 0.5], 0xdd: [0, 0, 0.5, 1], 0xde: [0.5, 0, 0.5, 1],
                  0xdf: [0, 0, 1, 0.5], 0xfe: [0.25, 0.3, 0.5, 0.4] };
  const TRAMES = { 0xb0: 0.25, 0xb1: 0.5, 0xb2: 0.75 };
  const dessine = (code) => code in TRAITS || code in BLOCS || code in TRAMES;

  // How an attribute looks: [foreground, background, blinking, underlined].
  function aspect(attr) {
    if (couleur) return [attr & 15, (attr >> 4) & 7, (attr & 0x80) !== 0, false];
    const av = attr & 7, ar = (attr >> 4) & 7, vif = (attr & 8) !== 0;
    if (av === 0 && ar === 0) return [0, 0, false, false];
    if (av === 0 && ar === 7) return [0, 7, (attr & 0x80) !== 0, false];
    return [vif ? 15 : 7, 0, (attr & 0x80) !== 0, av === 1];
  }

  function montreCellule(i) {
    const code = cellules[2 * i], attr = cellules[2 * i + 1];
    const [av, ar, clignote, souligne] = aspect(attr);
    const s = spans[i];
    const texte = GLYPHES[code];
    if (s.textContent !== texte) s.textContent = texte;
    let classe = "f" + av + " g" + ar;
    if (clignote) classe += " c";
    if (souligne) classe += " s";
    if (dessine(code)) classe += " t";
    if (s.className !== classe) s.className = classe;
  }

  // The canvas: frames, shades and blocks, then the cursor.
  function traits(x, y, code, teinte) {
    const w = largeur, h = hauteur;
    pinceau.fillStyle = teinte;
    if (code in BLOCS) {
      const [a, b, c, d] = BLOCS[code];
      pinceau.fillRect(x + a * w, y + b * h, c * w, d * h);
      return;
    }
    if (code in TRAMES) {
      // A regular pattern of dots, denser for the darker shades.
      const part = TRAMES[code];
      for (let py = 0; py < h; py++) {
        for (let px = 0; px < w; px++) {
          const seuil = ((px * 2 + py * 3) % 4 + 0.5) / 4;
          if (seuil < part) pinceau.fillRect(x + px, y + py, 1, 1);
        }
      }
      return;
    }
    const [haut, bas, gauche, droite] = TRAITS[code];
    const e = Math.max(1, Math.round(h / 16));   // a line's thickness
    const gx = Math.max(e + 1, Math.round(w / 5)), gy = Math.max(e + 1, Math.round(h / 8));  // half the gap of a double line
    const cx = x + Math.floor(w / 2), cy = y + Math.floor(h / 2);
    // The lines of one direction (sens: +1 right or down, -1 left or up), a
    // double one as two at -g and +g from the middle, each from the cell's
    // edge to where it meets the lines across it (avant, apres: the weights
    // across on each side; travers: the greater).
    const ligne = (horizontal, sens, poids) => {
      const [avant, apres] = horizontal ? [haut, bas] : [gauche, droite];
      const travers = Math.max(avant, apres);
      const g = horizontal ? gy : gx, gTravers = horizontal ? gx : gy;
      const c = horizontal ? cx : cy, bord = horizontal ? x : y, taille = horizontal ? w : h;
      for (const o of poids === 2 ? [-g, g] : [0]) {
        const cote = o < 0 ? avant : o > 0 ? apres : travers;
        let debut = 0;
        if (cote) debut = (cote === 2 || (o === 0 && travers === 2)) ? gTravers : 0;
        else if (o !== 0) debut = travers === 2 ? -gTravers : 0;
        const a = sens > 0 ? c + debut : bord, b = sens > 0 ? bord + taille : c - debut + e;
        if (horizontal) pinceau.fillRect(a, cy + o, b - a, e);
        else pinceau.fillRect(cx + o, a, e, b - a);
      }
    };
    if (droite) ligne(true, 1, droite);
    if (gauche) ligne(true, -1, gauche);
    if (bas) ligne(false, 1, bas);
    if (haut) ligne(false, -1, haut);
  }

  let aDessiner = true;
  function dessineTout() {
    aDessiner = false;
    pinceau.clearRect(0, 0, dessus.width, dessus.height);
    for (let i = 0; i < COLONNES * LIGNES; i++) {
      const code = cellules[2 * i];
      if (!dessine(code)) continue;
      const [av, , clignote] = aspect(cellules[2 * i + 1]);
      if (clignote && !phase) continue;
      traits((i % COLONNES) * largeur, Math.floor(i / COLONNES) * hauteur, code, PC[av]);
    }
    if (curseur.forme !== 2 && phase) {
      const i = curseur.ligne * COLONNES + curseur.colonne;
      const [av] = aspect(cellules[2 * i + 1]);
      pinceau.fillStyle = PC[av === aspect(cellules[2 * i + 1])[1] ? 7 : av];
      const x = curseur.colonne * largeur, y = curseur.ligne * hauteur;
      if (curseur.forme === 1) {
        pinceau.globalAlpha = 0.7;
        pinceau.fillRect(x, y, largeur, hauteur);
        pinceau.globalAlpha = 1;
      } else {
        const e = Math.max(2, Math.round(hauteur / 8));
        pinceau.fillRect(x, y + hauteur - e - 1, largeur, e);
      }
    }
  }
  function redessine() {
    if (aDessiner) return;
    aDessiner = true;
    requestAnimationFrame(dessineTout);
  }
  // The PC's blink: text and cursor, a little under twice a second.
  setInterval(() => {
    phase = !phase;
    corps.classList.toggle("eteint", !phase);
    redessine();
  }, 267);

  // The screen scaled to the window: whole pixels a cell, 1 x 2.
  function dimensionne() {
    const marge = 0.94;
    hauteur = Math.max(8, Math.floor(Math.min(window.innerHeight * marge / (LIGNES + 1.5),
                                              window.innerWidth * marge / (COLONNES + 3) * 2)));
    largeur = Math.round(hauteur / 2);
    document.documentElement.style.setProperty("--l", largeur + "px");
    document.documentElement.style.setProperty("--h", hauteur + "px");
    const ratio = window.devicePixelRatio || 1;
    dessus.width = largeur * COLONNES * ratio;
    dessus.height = hauteur * LIGNES * ratio;
    dessus.style.width = largeur * COLONNES + "px";
    dessus.style.height = hauteur * LIGNES + "px";
    pinceau.setTransform(ratio, 0, 0, ratio, 0, 0);
    aDessiner = false;
    redessine();
  }
  window.addEventListener("resize", dimensionne);
  dimensionne();

  // Sound: a square wave of the program's frequency and length; the first
  // key or click unlocks it (browsers ask for a gesture first).
  let audio = null;
  function ouvreAudio() {
    if (!audio) {
      const Contexte = window.AudioContext || window.webkitAudioContext;
      if (Contexte) audio = new Contexte();
    }
    if (audio && audio.state === "suspended") audio.resume();
  }
  window.addEventListener("pointerdown", ouvreAudio);
  function note(frequence, millisecondes) {
    window.exoSons.push({ frequence: frequence, duree: millisecondes });
    if (!audio || frequence <= 0) return;
    const debut = audio.currentTime;
    const oscillateur = audio.createOscillator();
    const volume = audio.createGain();
    oscillateur.type = "square";
    oscillateur.frequency.value = frequence;
    volume.gain.value = 0.08;
    oscillateur.connect(volume).connect(audio.destination);
    oscillateur.start(debut);
    oscillateur.stop(debut + millisecondes / 1000);
  }

  // A printout: a page of its own over the seat, with the browser's print dialog.
  let impression = [];
  function imprime(octets) {
    const texte = new TextDecoder().decode(octets);
    document.getElementById("texte-imprime").textContent = texte.replace(/\r\n/g, "\n");
    corps.classList.add("imprime");
    document.getElementById("imprimer").focus();
  }
  document.getElementById("imprimer").addEventListener("click", () => window.print());
  document.getElementById("fermer").addEventListener("click", () => {
    corps.classList.remove("imprime");
    saisie.focus();
  });

  // The connection, and coming back to the same seat after it was lost.
  let socket = null, termine = false, essais = 0;
  const cleJeton = "exo-place-" + PROGRAMME;
  function etat(nom, texte) {
    corps.dataset.etat = nom;
    avis.textContent = texte || "";
  }
  function connecte() {
    const jeton = sessionStorage.getItem(cleJeton) || "";
    const url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/place?code=" +
                encodeURIComponent(CODE) + "&programme=" + PROGRAMME + (jeton ? "&place=" + jeton : "");
    socket = new WebSocket(url);
    socket.binaryType = "arraybuffer";
    socket.onopen = () => { essais = 0; etat("ouverte"); };
    socket.onmessage = (e) => recoit(new Uint8Array(e.data));
    socket.onclose = () => {
      socket = null;
      if (termine) return;
      etat("perdue", "Connexion perdue : reprise en cours…");
      essais++;
      setTimeout(connecte, Math.min(5000, 500 * essais));
    };
  }
  function envoie(type, charge) {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    const m = new Uint8Array(3 + charge.length);
    m[0] = type; m[1] = charge.length & 255; m[2] = charge.length >> 8;
    m.set(charge, 3);
    socket.send(m);
  }
  function fin(raison) {
    termine = true;
    sessionStorage.removeItem(cleJeton);
    document.getElementById("raison").textContent = FINS[raison] || "";
    corps.classList.add("fini");
    etat("terminee");
    document.getElementById("recommencer").focus();
    if (socket) socket.close();
  }
  document.getElementById("recommencer").addEventListener("click", () => location.reload());

  function recoit(o) {
    let a = 0, change = false;
    while (a + 3 <= o.length) {
      const type = o[a], n = o[a + 1] | (o[a + 2] << 8), p = o.subarray(a + 3, a + 3 + n);
      a += 3 + n;
      if (p.length < n) break;
      switch (type) {
        case M.cellules:
          for (let k = 0; k + 3 <= p.length;) {
            const premiere = p[k] | (p[k + 1] << 8), nombre = p[k + 2];
            k += 3;
            for (let j = 0; j < nombre && k + 2 <= p.length; j++, k += 2) {
              const i = premiere + j;
              if (i >= COLONNES * LIGNES) continue;
              cellules[2 * i] = p[k]; cellules[2 * i + 1] = p[k + 1];
              montreCellule(i);
            }
          }
          change = true;
          break;
        case M.curseur:
          curseur = { colonne: Math.min(p[0], COLONNES - 1), ligne: Math.min(p[1], LIGNES - 1), forme: p[2] };
          change = true;
          break;
        case M.bord: cadre.style.backgroundColor = PC[p[0] & 15]; break;
        case M.son: note(p[0] | (p[1] << 8), p[2] | (p[3] << 8)); break;
        case M.cloche: note(880, 120); break;
        case M.impression:
          impression.push(p.slice(1));
          if (p[0] === 1) {
            const tout = new Uint8Array(impression.reduce((t, x) => t + x.length, 0));
            let k = 0;
            for (const x of impression) { tout.set(x, k); k += x.length; }
            impression = [];
            imprime(tout);
          }
          break;
        case M.attente: corps.dataset.attentes = String(Number(corps.dataset.attentes) + 1); break;
        case M.affichage:
          couleur = p[0] === 1;
          for (let i = 0; i < COLONNES * LIGNES; i++) montreCellule(i);
          change = true;
          break;
        case M.place: sessionStorage.setItem(cleJeton, new TextDecoder().decode(p)); break;
        case M.fin: fin(p[0]); break;
      }
    }
    if (change) redessine();
  }

  // Keys: the keys the programs read are taken from the browser (F1, F5,
  // Alt+letter, Backspace... do nothing else); Esc is the abort key, since
  // the browser keeps Ctrl+T. Other Ctrl keys are left to the browser (copy,
  // find, zoom), but Ctrl+B and Ctrl+T, which the programs read.
  function caractere(c, mods) {
    const p = new Uint8Array(5);
    p[0] = c & 255; p[1] = (c >> 8) & 255; p[2] = (c >> 16) & 255; p[3] = 0; p[4] = mods;
    envoie(M.caractere, p);
  }
  window.addEventListener("keydown", (e) => {
    ouvreAudio();
    if (corps.classList.contains("imprime") || corps.classList.contains("fini")) {
      if (e.key === "Escape" && corps.classList.contains("imprime")) document.getElementById("fermer").click();
      return;
    }
    if (e.isComposing) return;
    const altgr = e.getModifierState && e.getModifierState("AltGraph");
    const alt = e.altKey && !altgr && !e.ctrlKey, ctrl = e.ctrlKey && !altgr && !e.altKey;
    const mods = (e.shiftKey ? MOD.maj : 0) | (alt ? MOD.alt : 0) | (ctrl ? MOD.ctrl : 0);
    if (e.key in NOMMEES) {
      e.preventDefault();
      envoie(M.touche, new Uint8Array([NOMMEES[e.key], mods]));
      return;
    }
    if (e.key === "F11" || e.key === "F12") return;
    if (/^F\d+$/.test(e.key)) { e.preventDefault(); return; }
    const points = Array.from(e.key);
    if (points.length !== 1) return;  // Shift, Dead, Unidentified...
    const c = points[0].codePointAt(0);
    if (ctrl) {
      const lettre = e.key.toLowerCase();
      if (lettre !== "b" && lettre !== "t") return;
      e.preventDefault();
      caractere(lettre.codePointAt(0), MOD.ctrl);
      return;
    }
    e.preventDefault();
    caractere(c, alt ? MOD.alt : 0);
  });
  // Characters that come as text input rather than as a key (a dead key's
  // letter, an input method, a tablet's keyboard): the hidden text field
  // that keeps the focus takes them, and they go out as characters.
  const saisie = document.getElementById("saisie");
  saisie.addEventListener("input", () => {
    for (const ch of Array.from(saisie.value)) caractere(ch.codePointAt(0), 0);
    saisie.value = "";
  });
  const garde = () => { if (!corps.classList.contains("imprime") && !corps.classList.contains("fini")) saisie.focus(); };
  window.addEventListener("pointerup", garde);
  window.addEventListener("focus", garde);
  saisie.addEventListener("blur", () => setTimeout(garde, 0));
  garde();
  // The tab closing (or reloading): the server keeps the seat only a little.
  window.addEventListener("pagehide", () => { if (!termine) envoie(M.depart, new Uint8Array(0)); });

  etat("connexion");
  connecte();
})();
