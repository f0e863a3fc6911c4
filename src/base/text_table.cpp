// The UI texts in English, Spanish, Portuguese, French and German. The English text is the key.
// Rows follow the screens of the program; their order carries no meaning for lookups.
#include "base/tr.h"

namespace vorna {

// clang-format off
constinit const std::array<TextRow, text_table_rows> text_table = {{
    {{"Browse", "Explorar", "Explorar", "Explorer", "Entdecken"}},
    {{"Home", "Inicio", "Início", "Accueil", "Startseite"}},
    {{"Charts", "Listas de éxitos", "Paradas", "Classements", "Charts"}},
    {{"Search", "Buscar", "Buscar", "Rechercher", "Suchen"}},
    {{"Library", "Biblioteca", "Biblioteca", "Bibliothèque", "Bibliothek"}},
    {{"Liked Songs", "Canciones que te gustan", "Músicas Curtidas", "Titres likés", "Lieblingssongs"}},
    {{
        "Recently Played",
        "Reproducido recientemente",
        "Tocadas recentemente",
        "Écoutés récemment",
        "Zuletzt gehört"
    }},
    {{"Queue", "Cola", "Fila", "File d'attente", "Warteschlange"}},
    {{"Local Files", "Archivos locales", "Arquivos locais", "Fichiers locaux", "Lokale Dateien"}},
    {{"Playlists", "Playlists", "Playlists", "Playlists", "Playlists"}},
    {{"Create playlist", "Crear playlist", "Criar playlist", "Créer une playlist", "Playlist erstellen"}},
    {{
        "Make your first playlist with +",
        "Crea tu primera playlist con +",
        "Crie sua primeira playlist com +",
        "Créez votre première playlist avec +",
        "Erstelle deine erste Playlist mit +"
    }},
    {{"Rename", "Cambiar nombre", "Renomear", "Renommer", "Umbenennen"}},
    {{"Delete", "Eliminar", "Excluir", "Supprimer", "Löschen"}},
    {{"Back", "Atrás", "Voltar", "Retour", "Zurück"}},
    {{"Forward", "Adelante", "Avançar", "Suivant", "Vorwärts"}},
    {{"Settings", "Ajustes", "Configurações", "Réglages", "Einstellungen"}},
    {{
        "Search songs, artists, playlists",
        "Busca canciones, artistas, playlists",
        "Busque músicas, artistas, playlists",
        "Rechercher des titres, artistes, playlists",
        "Songs, Künstler, Playlists suchen"
    }},
    {{
        "What do you want to listen to?",
        "¿Qué quieres escuchar?",
        "O que você quer ouvir?",
        "Que voulez-vous écouter ?",
        "Was möchtest du hören?"
    }},
    {{
        "Music info by Deezer",
        "Información musical de Deezer",
        "Informações musicais do Deezer",
        "Infos musicales fournies par Deezer",
        "Musikinfos von Deezer"
    }},
    {{
        "Switch to dark mode",
        "Cambiar al modo oscuro",
        "Mudar para o modo escuro",
        "Passer en mode sombre",
        "Zum dunklen Modus wechseln"
    }},
    {{
        "Switch to light mode",
        "Cambiar al modo claro",
        "Mudar para o modo claro",
        "Passer en mode clair",
        "Zum hellen Modus wechseln"
    }},
    {{"Play", "Reproducir", "Tocar", "Lecture", "Abspielen"}},
    {{
        "Add to playlist",
        "Añadir a una playlist",
        "Adicionar à playlist",
        "Ajouter à une playlist",
        "Zu Playlist hinzufügen"
    }},
    {{"New playlist…", "Nueva playlist…", "Nova playlist…", "Nouvelle playlist…", "Neue Playlist…"}},
    {{
        "Save to Liked Songs",
        "Guardar en Canciones que te gustan",
        "Salvar em Músicas Curtidas",
        "Ajouter aux Titres likés",
        "Zu Lieblingssongs hinzufügen"
    }},
    {{
        "Remove from Liked Songs",
        "Quitar de Canciones que te gustan",
        "Remover de Músicas Curtidas",
        "Retirer des Titres likés",
        "Aus Lieblingssongs entfernen"
    }},
    {{
        "Add to queue",
        "Añadir a la cola",
        "Adicionar à fila",
        "Ajouter à la file d'attente",
        "Zur Warteschlange hinzufügen"
    }},
    {{
        "Play next",
        "Reproducir a continuación",
        "Tocar em seguida",
        "Lire ensuite",
        "Als Nächstes abspielen"
    }},
    {{"Go to artist", "Ir al artista", "Ir para o artista", "Aller à l'artiste", "Zum Künstler"}},
    {{"Go to album", "Ir al álbum", "Ir para o álbum", "Aller à l'album", "Zum Album"}},
    {{"View credits", "Ver créditos", "Ver créditos", "Voir les crédits", "Mitwirkende anzeigen"}},
    {{"Share", "Compartir", "Compartilhar", "Partager", "Teilen"}},
    {{
        "Copy YouTube link",
        "Copiar enlace de YouTube",
        "Copiar link do YouTube",
        "Copier le lien YouTube",
        "YouTube-Link kopieren"
    }},
    {{
        "Copy Spotify link",
        "Copiar enlace de Spotify",
        "Copiar link do Spotify",
        "Copier le lien Spotify",
        "Spotify-Link kopieren"
    }},
    {{
        "Copy Deezer link",
        "Copiar enlace de Deezer",
        "Copiar link do Deezer",
        "Copier le lien Deezer",
        "Deezer-Link kopieren"
    }},
    {{"Link copied", "Enlace copiado", "Link copiado", "Lien copié", "Link kopiert"}},
    {{
        "Remove from this playlist",
        "Quitar de esta playlist",
        "Remover desta playlist",
        "Retirer de cette playlist",
        "Aus dieser Playlist entfernen"
    }},
    {{
        "Remove from queue",
        "Quitar de la cola",
        "Remover da fila",
        "Retirer de la file d'attente",
        "Aus der Warteschlange entfernen"
    }},
    {{"Download", "Descargar", "Baixar", "Télécharger", "Herunterladen"}},
    {{
        "Remove download",
        "Eliminar descarga",
        "Remover download",
        "Supprimer le téléchargement",
        "Download entfernen"
    }},
    {{"Credits", "Créditos", "Créditos", "Crédits", "Mitwirkende"}},
    {{
        "Loading credits…",
        "Cargando créditos…",
        "Carregando créditos…",
        "Chargement des crédits…",
        "Mitwirkende werden geladen…"
    }},
    {{"Main artist", "Artista principal", "Artista principal", "Artiste principal", "Hauptkünstler"}},
    {{"Featured", "Artistas invitados", "Participações", "Artistes invités", "Gastkünstler"}},
    {{"Album", "Álbum", "Álbum", "Album", "Album"}},
    {{"Released", "Publicado", "Lançado", "Sortie", "Veröffentlicht"}},
    {{"Genre", "Género", "Gênero", "Genre", "Genre"}},
    {{"Label", "Sello", "Gravadora", "Label", "Label"}},
    {{"Tempo", "Tempo", "Andamento", "Tempo", "Tempo"}},
    {{"Close", "Cerrar", "Fechar", "Fermer", "Schließen"}},
    {{"Language", "Idioma", "Idioma", "Langue", "Sprache"}},
    {{"Choose language", "Elige el idioma", "Escolha o idioma", "Choisir la langue", "Sprache wählen"}},
    {{
        "Changes apply right away.",
        "Los cambios se aplican al instante.",
        "As alterações são aplicadas na hora.",
        "Les modifications s'appliquent immédiatement.",
        "Änderungen gelten sofort."
    }},
    {{"Autoplay", "Reproducción automática", "Reprodução automática", "Lecture automatique", "Autoplay"}},
    {{
        "When your queue ends, keep playing similar songs.",
        "Cuando se acabe tu cola, sigue sonando música parecida.",
        "Quando sua fila acabar, continue ouvindo músicas parecidas.",
        "Quand votre file d'attente est terminée, la lecture continue avec des titres similaires.",
        "Wenn deine Warteschlange endet, laufen ähnliche Songs weiter."
    }},
    {{
        "Turn on to keep playing similar songs when your queue ends.",
        "Actívalo para seguir escuchando canciones parecidas cuando se acabe tu cola.",
        "Ative para continuar ouvindo músicas parecidas quando sua fila acabar.",
        "Activez cette option pour continuer avec des titres similaires quand votre file d'attente est terminée.",
        "Schalte es ein, damit ähnliche Songs weiterlaufen, wenn deine Warteschlange endet."
    }},
    {{
        "Similar songs will play when your queue ends.",
        "Cuando se acabe tu cola, sonarán canciones parecidas.",
        "Quando sua fila acabar, tocarão músicas parecidas.",
        "Des titres similaires seront lus quand votre file d'attente sera terminée.",
        "Wenn deine Warteschlange endet, laufen ähnliche Songs."
    }},
    {{
        "Finding songs like this one…",
        "Buscando canciones como esta…",
        "Procurando músicas parecidas com esta…",
        "Recherche de titres similaires…",
        "Ähnliche Songs werden gesucht…"
    }},
    {{
        "Nothing queued. Right-click a song → “Add to queue”.",
        "Nada en cola. Haz clic derecho en una canción → “Añadir a la cola”.",
        "Nada na fila. Clique com o botão direito numa música → “Adicionar à fila”.",
        "Rien dans la file. Clic droit sur un titre → « Ajouter à la file d'attente ».",
        "Nichts in der Warteschlange. Rechtsklick auf einen Song → „Zur Warteschlange hinzufügen“."
    }},
    {{"Audio quality", "Calidad de audio", "Qualidade de áudio", "Qualité audio", "Audioqualität"}},
    {{
        "Streaming quality",
        "Calidad de streaming",
        "Qualidade do streaming",
        "Qualité du streaming",
        "Streaming-Qualität"
    }},
    {{
        "Low uses less data. High is the best YouTube offers (usually 128 kbps AAC).",
        "Baja usa menos datos. Alta es lo mejor que ofrece YouTube (normalmente AAC a 128 kbps).",
        "Baixa usa menos dados. Alta é o melhor que o YouTube oferece (geralmente AAC a 128 kbps).",
        "Basse consomme moins de données. Haute est le mieux que propose YouTube (en général de l'AAC à 128 kbit/s).",
        "Niedrig verbraucht weniger Daten. Hoch ist das Beste, was YouTube bietet (meist AAC mit 128 kbit/s)."
    }},
    {{
        "Quality of songs you download for offline listening.",
        "Calidad de las canciones que descargas para escuchar sin conexión.",
        "Qualidade das músicas que você baixa para ouvir offline.",
        "Qualité des titres que vous téléchargez pour les écouter hors connexion.",
        "Qualität der Songs, die du zum Offline-Hören herunterlädst."
    }},
    {{"Automatic", "Automática", "Automática", "Automatique", "Automatisch"}},
    {{"Low", "Baja", "Baixa", "Basse", "Niedrig"}},
    {{"Medium", "Media", "Média", "Moyenne", "Mittel"}},
    {{"High", "Alta", "Alta", "Haute", "Hoch"}},
    {{"Your Library", "Tu biblioteca", "Sua biblioteca", "Votre bibliothèque", "Deine Bibliothek"}},
    {{
        "Show Local Files",
        "Mostrar archivos locales",
        "Mostrar arquivos locais",
        "Afficher les fichiers locaux",
        "Lokale Dateien anzeigen"
    }},
    {{
        "Songs from your Music folder:",
        "Canciones de tu carpeta Música:",
        "Músicas da sua pasta Música:",
        "Titres de votre dossier Musique :",
        "Songs aus deinem Musik-Ordner:"
    }},
    {{"Playback", "Reproducción", "Reprodução", "Lecture", "Wiedergabe"}},
    {{
        "Crossfade songs",
        "Fundido entre canciones",
        "Transição suave entre músicas",
        "Fondu enchaîné entre les titres",
        "Songs überblenden"
    }},
    {{
        "Fade each song into the next.",
        "Funde cada canción con la siguiente.",
        "Cada música se funde com a próxima.",
        "Chaque titre se fond dans le suivant.",
        "Jeder Song wird in den nächsten übergeblendet."
    }},
    {{
        "Gapless playback",
        "Reproducción sin pausas",
        "Reprodução sem intervalos",
        "Lecture sans interruption",
        "Lückenlose Wiedergabe"
    }},
    {{
        "Start the next song with no silence in between.",
        "La siguiente canción empieza sin silencio entre medias.",
        "A próxima música começa sem silêncio entre elas.",
        "Le titre suivant démarre sans silence entre les deux.",
        "Der nächste Song beginnt ohne Pause dazwischen."
    }},
    {{"Automix", "Automix", "Automix", "Automix", "Automix"}},
    {{
        "Allow seamless transitions between songs: skips silent endings and blends into the next song.",
        "Permite transiciones fluidas entre canciones: se salta los finales en silencio y enlaza con la siguiente canción.",
        "Permite transições suaves entre as músicas: pula finais em silêncio e emenda com a próxima música.",
        "Permet des transitions fluides entre les titres : saute les fins silencieuses et enchaîne avec le titre suivant.",
        "Erlaubt nahtlose Übergänge zwischen Songs: Stille am Ende wird übersprungen und in den nächsten Song übergeblendet."
    }},
    {{"Mono audio", "Audio mono", "Áudio mono", "Audio mono", "Mono-Audio"}},
    {{
        "Plays the same sound from left and right speakers.",
        "Reproduce el mismo sonido por el altavoz izquierdo y el derecho.",
        "Toca o mesmo som nos alto-falantes esquerdo e direito.",
        "Diffuse le même son sur les haut-parleurs gauche et droit.",
        "Gibt links und rechts denselben Ton aus."
    }},
    {{"Equalizer", "Ecualizador", "Equalizador", "Égaliseur", "Equalizer"}},
    {{
        "Shape the sound with presets or by dragging the points.",
        "Ajusta el sonido con preajustes o arrastrando los puntos.",
        "Ajuste o som com predefinições ou arrastando os pontos.",
        "Ajustez le son avec des préréglages ou en faisant glisser les points.",
        "Forme den Klang mit Voreinstellungen oder durch Ziehen der Punkte."
    }},
    {{"Presets", "Preajustes", "Predefinições", "Préréglages", "Voreinstellungen"}},
    {{"Manual", "Manual", "Manual", "Manuel", "Manuell"}},
    {{"Flat", "Plano", "Neutro", "Neutre", "Neutral"}},
    {{
        "Bass Booster",
        "Potenciador de graves",
        "Reforço de graves",
        "Amplificateur de basses",
        "Bass-Booster"
    }},
    {{"Bass Reducer", "Reductor de graves", "Redutor de graves", "Réducteur de basses", "Bass-Reduzierer"}},
    {{
        "Treble Booster",
        "Potenciador de agudos",
        "Reforço de agudos",
        "Amplificateur d'aigus",
        "Höhen-Booster"
    }},
    {{
        "Vocal Booster",
        "Potenciador de voces",
        "Reforço de vocais",
        "Amplificateur de voix",
        "Gesangs-Booster"
    }},
    {{"Loudness", "Sonoridad", "Loudness", "Loudness", "Loudness"}},
    {{"Acoustic", "Acústico", "Acústico", "Acoustique", "Akustisch"}},
    {{"Electronic", "Electrónico", "Eletrônico", "Électronique", "Elektronisch"}},
    {{
        "Save preset",
        "Guardar preajuste",
        "Salvar predefinição",
        "Enregistrer le préréglage",
        "Voreinstellung speichern"
    }},
    {{
        "Delete preset",
        "Eliminar preajuste",
        "Excluir predefinição",
        "Supprimer le préréglage",
        "Voreinstellung löschen"
    }},
    {{"My preset", "Mi preajuste", "Minha predefinição", "Mon préréglage", "Meine Voreinstellung"}},
    {{"Reset", "Restablecer", "Redefinir", "Réinitialiser", "Zurücksetzen"}},
    {{"band", "banda", "banda", "bande", "Band"}},
    {{"Storage", "Almacenamiento", "Armazenamento", "Stockage", "Speicher"}},
    {{"Cache", "Caché", "Cache", "Cache", "Cache"}},
    {{
        "Temporary files Vorna can download again:",
        "Archivos temporales que Vorna puede volver a descargar:",
        "Arquivos temporários que o Vorna pode baixar de novo:",
        "Fichiers temporaires que Vorna peut retélécharger :",
        "Temporäre Dateien, die Vorna neu laden kann:"
    }},
    {{"Clear cache", "Borrar caché", "Limpar cache", "Vider le cache", "Cache leeren"}},
    {{"Cache cleared", "Caché borrada", "Cache limpo", "Cache vidé", "Cache geleert"}},
    {{
        "Offline storage location",
        "Ubicación de las descargas",
        "Local dos downloads",
        "Emplacement des téléchargements",
        "Speicherort für Downloads"
    }},
    {{
        "Change location",
        "Cambiar ubicación",
        "Alterar local",
        "Changer d'emplacement",
        "Speicherort ändern"
    }},
    {{"Compatibility", "Compatibilidad", "Compatibilidade", "Compatibilité", "Kompatibilität"}},
    {{
        "High contrast mode",
        "Modo de alto contraste",
        "Modo de alto contraste",
        "Mode contraste élevé",
        "Hoher Kontrast"
    }},
    {{
        "Stronger colors and borders, easier to read.",
        "Colores y bordes más marcados, más fáciles de leer.",
        "Cores e bordas mais fortes, mais fáceis de ler.",
        "Couleurs et bordures plus marquées, plus faciles à lire.",
        "Kräftigere Farben und Ränder, leichter zu lesen."
    }},
    {{"Now playing", "Reproduciendo ahora", "Tocando agora", "En cours de lecture", "Läuft gerade"}},
    {{"Next up", "A continuación", "A seguir", "À suivre", "Als Nächstes"}},
    {{"Clear", "Borrar", "Limpar", "Effacer", "Leeren"}},
    {{"Title", "Título", "Título", "Titre", "Titel"}},
    {{"Date added", "Fecha en que se añadió", "Data de adição", "Date d'ajout", "Hinzugefügt am"}},
    {{
        "Recently added",
        "Añadido recientemente",
        "Adicionado recentemente",
        "Ajouté récemment",
        "Zuletzt hinzugefügt"
    }},
    {{"Artist", "Artista", "Artista", "Artiste", "Künstler"}},
    {{"Duration", "Duración", "Duração", "Durée", "Dauer"}},
    {{
        "Custom order",
        "Orden personalizado",
        "Ordem personalizada",
        "Ordre personnalisé",
        "Eigene Reihenfolge"
    }},
    {{
        "Search in playlist",
        "Buscar en la playlist",
        "Buscar na playlist",
        "Rechercher dans la playlist",
        "In Playlist suchen"
    }},
    {{"All", "Todo", "Tudo", "Tout", "Alle"}},
    {{"Shuffle", "Aleatorio", "Aleatório", "Aléatoire", "Zufallswiedergabe"}},
    {{"Change cover", "Cambiar portada", "Alterar capa", "Changer la pochette", "Cover ändern"}},
    {{"Remove cover", "Quitar portada", "Remover capa", "Supprimer la pochette", "Cover entfernen"}},
    {{"Downloaded", "Descargado", "Baixado", "Téléchargé", "Heruntergeladen"}},
    {{"Downloading…", "Descargando…", "Baixando…", "Téléchargement…", "Wird heruntergeladen…"}},
    {{"Today", "Hoy", "Hoje", "Aujourd'hui", "Heute"}},
    {{"Yesterday", "Ayer", "Ontem", "Hier", "Gestern"}},
    {{"Sort by", "Ordenar por", "Ordenar por", "Trier par", "Sortieren nach"}},
    {{
        "No songs match.",
        "Ninguna canción coincide.",
        "Nenhuma música corresponde.",
        "Aucun titre ne correspond.",
        "Keine passenden Songs."
    }},
    {{
        "Delete playlist",
        "Eliminar playlist",
        "Excluir playlist",
        "Supprimer la playlist",
        "Playlist löschen"
    }},
    {{"Playlist", "Playlist", "Playlist", "Playlist", "Playlist"}},
    {{
        "It's quiet in here",
        "Esto está muy tranquilo",
        "Está tudo quieto por aqui",
        "C'est bien calme ici",
        "Hier ist es ganz schön still"
    }},
    {{"Themes", "Temas", "Temas", "Thèmes", "Designs"}},
    {{"Theme", "Tema", "Tema", "Thème", "Design"}},
    {{"Color scheme", "Esquema de colores", "Esquema de cores", "Jeu de couleurs", "Farbschema"}},
    {{"custom", "personalizado", "personalizado", "personnalisé", "eigenes"}},
    {{"By", "Por", "Por", "Par", "Von"}},
    {{
        "Each theme can have several color schemes.",
        "Cada tema puede tener varios esquemas de colores.",
        "Cada tema pode ter vários esquemas de cores.",
        "Chaque thème peut avoir plusieurs jeux de couleurs.",
        "Jedes Design kann mehrere Farbschemas haben."
    }},
    {{"Theme files", "Archivos de temas", "Arquivos de temas", "Fichiers de thème", "Design-Dateien"}},
    {{
        "Add your own themes here. Vorna reloads a theme as soon as you save it:",
        "Añade aquí tus propios temas. Vorna recarga un tema en cuanto lo guardas:",
        "Adicione seus próprios temas aqui. O Vorna recarrega um tema assim que você o salva:",
        "Ajoutez vos propres thèmes ici. Vorna recharge un thème dès que vous l'enregistrez :",
        "Füge hier deine eigenen Designs hinzu. Vorna lädt ein Design neu, sobald du es speicherst:"
    }},
    {{"Make a copy", "Hacer una copia", "Fazer uma cópia", "Faire une copie", "Kopie erstellen"}},
    {{
        "Copies this theme into the themes folder so you can edit it.",
        "Copia este tema a la carpeta de temas para que puedas editarlo.",
        "Copia este tema para a pasta de temas para que você possa editá-lo.",
        "Copie ce thème dans le dossier des thèmes pour que vous puissiez le modifier.",
        "Kopiert dieses Design in den Designs-Ordner, damit du es bearbeiten kannst."
    }},
    {{"Theme notes", "Notas del tema", "Notas do tema", "Notes du thème", "Hinweise zum Design"}},
    {{
        "Import playlist",
        "Importar playlist",
        "Importar playlist",
        "Importer une playlist",
        "Playlist importieren"
    }},
    {{
        "Spotify playlist over 100 songs? Open it in Spotify, press Ctrl+A, then Ctrl+C, and paste here.",
        "¿Una playlist de Spotify con más de 100 canciones? Ábrela en Spotify, pulsa Ctrl+A, luego Ctrl+C, y pégala aquí.",
        "Playlist do Spotify com mais de 100 músicas? Abra-a no Spotify, pressione Ctrl+A, depois Ctrl+C, e cole aqui.",
        "Une playlist Spotify de plus de 100 titres ? Ouvrez-la dans Spotify, appuyez sur Ctrl+A, puis sur Ctrl+C, et collez-la ici.",
        "Spotify-Playlist mit über 100 Songs? Öffne sie in Spotify, drücke Strg+A, dann Strg+C, und füge sie hier ein."
    }},
    {{
        "Listeners of {} also listen to",
        "Quienes escuchan a {} también escuchan",
        "Quem ouve {} também ouve",
        "Les auditeurs de {} écoutent aussi",
        "Hörer von {} hören auch"
    }},
    {{"Songs like {}", "Canciones como {}", "Músicas como {}", "Titres comme {}", "Songs wie {}"}},
    {{
        "Paste a link to a playlist or album. Vorna finds each song and makes a playlist of it.",
        "Pega el enlace de una playlist o de un álbum. Vorna busca cada canción y crea una playlist con ellas.",
        "Cole o link de uma playlist ou de um álbum. O Vorna encontra cada música e cria uma playlist com elas.",
        "Collez le lien d'une playlist ou d'un album. Vorna trouve chaque titre et en fait une playlist.",
        "Füge den Link einer Playlist oder eines Albums ein. Vorna findet jeden Song und macht daraus eine Playlist."
    }},
    {{
        "Spotify songs ready to import",
        "Canciones de Spotify listas para importar",
        "Músicas do Spotify prontas para importar",
        "Titres Spotify prêts à être importés",
        "Spotify-Songs bereit zum Importieren"
    }},
    {{
        "Spotify playlist with more than 100 songs?",
        "¿Una playlist de Spotify con más de 100 canciones?",
        "Playlist do Spotify com mais de 100 músicas?",
        "Une playlist Spotify de plus de 100 titres ?",
        "Spotify-Playlist mit mehr als 100 Songs?"
    }},
    {{
        "A Spotify link only shares the first 100. For all of them: open the playlist in the Spotify app, click a song, press Ctrl+A, then Ctrl+C, and paste here.",
        "Un enlace de Spotify solo comparte las 100 primeras. Para tenerlas todas: abre la playlist en la app de Spotify, haz clic en una canción, pulsa Ctrl+A, luego Ctrl+C, y pégalas aquí.",
        "Um link do Spotify só compartilha as primeiras 100. Para ter todas: abra a playlist no app do Spotify, clique numa música, pressione Ctrl+A, depois Ctrl+C, e cole aqui.",
        "Un lien Spotify ne partage que les 100 premiers titres. Pour les avoir tous : ouvrez la playlist dans l'application Spotify, cliquez sur un titre, appuyez sur Ctrl+A, puis sur Ctrl+C, et collez-les ici.",
        "Ein Spotify-Link teilt nur die ersten 100. Für alle: Öffne die Playlist in der Spotify-App, klicke auf einen Song, drücke Strg+A, dann Strg+C, und füge sie hier ein."
    }},
    {{"Liked Albums", "Álbumes que te gustan", "Álbuns Curtidos", "Albums likés", "Lieblingsalben"}},
    {{
        "Liked Playlists",
        "Playlists que te gustan",
        "Playlists Curtidas",
        "Playlists likées",
        "Lieblingsplaylists"
    }},
    {{"Lists", "Listas", "Listas", "Listes", "Listen"}},
    {{"See all", "Ver todo", "Ver tudo", "Tout afficher", "Alle anzeigen"}},
    {{
        "No liked albums yet",
        "Aún no te gusta ningún álbum",
        "Nenhum álbum curtido ainda",
        "Aucun album liké pour l'instant",
        "Noch keine Lieblingsalben"
    }},
    {{
        "Tap the heart on an album's page to save it here.",
        "Toca el corazón en la página de un álbum para guardarlo aquí.",
        "Toque no coração na página de um álbum para salvá-lo aqui.",
        "Touchez le cœur sur la page d'un album pour l'enregistrer ici.",
        "Tippe auf der Seite eines Albums auf das Herz, um es hier zu speichern."
    }},
    {{
        "No liked playlists yet",
        "Aún no te gusta ninguna playlist",
        "Nenhuma playlist curtida ainda",
        "Aucune playlist likée pour l'instant",
        "Noch keine Lieblingsplaylists"
    }},
    {{
        "Tap the heart on a playlist's page to save it here.",
        "Toca el corazón en la página de una playlist para guardarla aquí.",
        "Toque no coração na página de uma playlist para salvá-la aqui.",
        "Touchez le cœur sur la page d'une playlist pour l'enregistrer ici.",
        "Tippe auf der Seite einer Playlist auf das Herz, um sie hier zu speichern."
    }},
    {{
        "Save to your library",
        "Guardar en tu biblioteca",
        "Salvar na sua biblioteca",
        "Enregistrer dans votre bibliothèque",
        "In deiner Bibliothek speichern"
    }},
    {{
        "Remove from your library",
        "Quitar de tu biblioteca",
        "Remover da sua biblioteca",
        "Retirer de votre bibliothèque",
        "Aus deiner Bibliothek entfernen"
    }},
    {{"Your Artists", "Tus artistas", "Seus artistas", "Vos artistes", "Deine Künstler"}},
    {{"Follow", "Seguir", "Seguir", "Suivre", "Folgen"}},
    {{"Following", "Siguiendo", "Seguindo", "Abonné", "Folge ich"}},
    {{"Unfollowed", "Dejaste de seguir a", "Você deixou de seguir", "Désabonné de", "Nicht mehr gefolgt:"}},
    {{
        "You're not following anyone yet",
        "Aún no sigues a nadie",
        "Você ainda não segue ninguém",
        "Vous ne suivez encore personne",
        "Du folgst noch niemandem"
    }},
    {{
        "Press Follow on an artist's page or in search to see them here.",
        "Pulsa Seguir en la página de un artista o en la búsqueda para verlo aquí.",
        "Clique em Seguir na página de um artista ou na busca para vê-lo aqui.",
        "Appuyez sur Suivre sur la page d'un artiste ou dans la recherche pour le retrouver ici.",
        "Drücke auf der Seite eines Künstlers oder in der Suche auf Folgen, um ihn hier zu sehen."
    }},
    {{"Single", "Sencillo", "Single", "Single", "Single"}},
    {{"EP", "EP", "EP", "EP", "EP"}},
    {{"Compilation", "Recopilatorio", "Coletânea", "Compilation", "Kompilation"}},
    {{
        "A few words about you. Anyone can see this.",
        "Unas palabras sobre ti. Cualquiera puede verlas.",
        "Algumas palavras sobre você. Qualquer pessoa pode ver.",
        "Quelques mots sur vous. Tout le monde peut les voir.",
        "Ein paar Worte über dich. Jeder kann sie sehen."
    }},
    {{
        "Change password",
        "Cambiar contraseña",
        "Alterar senha",
        "Changer le mot de passe",
        "Passwort ändern"
    }},
    {{
        "Change the password you sign in with.",
        "Cambia la contraseña con la que inicias sesión.",
        "Altere a senha que você usa para entrar.",
        "Changez le mot de passe avec lequel vous vous connectez.",
        "Ändere das Passwort, mit dem du dich anmeldest."
    }},
    {{"Copy link", "Copiar enlace", "Copiar link", "Copier le lien", "Link kopieren"}},
    {{
        "Create a Vorna account",
        "Crea una cuenta de Vorna",
        "Crie uma conta Vorna",
        "Créer un compte Vorna",
        "Vorna-Konto erstellen"
    }},
    {{"Create account", "Crear cuenta", "Criar conta", "Créer un compte", "Konto erstellen"}},
    {{"Delete account", "Eliminar cuenta", "Excluir conta", "Supprimer le compte", "Konto löschen"}},
    {{
        "Delete your account",
        "Eliminar tu cuenta",
        "Excluir sua conta",
        "Supprimer votre compte",
        "Dein Konto löschen"
    }},
    {{
        "Deletes your account and everything you made public. Your library on this computer stays.",
        "Elimina tu cuenta y todo lo que hiciste público. Tu biblioteca en este ordenador se queda como está.",
        "Exclui sua conta e tudo o que você tornou público. Sua biblioteca neste computador continua como está.",
        "Supprime votre compte et tout ce que vous avez rendu public. Votre bibliothèque sur cet ordinateur est conservée.",
        "Löscht dein Konto und alles, was du veröffentlicht hast. Deine Bibliothek auf diesem Computer bleibt erhalten."
    }},
    {{
        "Edit your public profile",
        "Edita tu perfil público",
        "Edite seu perfil público",
        "Modifier votre profil public",
        "Bearbeite dein öffentliches Profil"
    }},
    {{
        "Have an account? Sign in",
        "¿Tienes una cuenta? Inicia sesión",
        "Já tem uma conta? Entre",
        "Vous avez un compte ? Connectez-vous",
        "Schon ein Konto? Melde dich an"
    }},
    {{"Joined", "Se unió en", "Entrou em", "Inscrit depuis", "Dabei seit"}},
    {{
        "Make playlists public and have a profile people can find. Optional: everything else works without one.",
        "Haz públicas tus playlists y ten un perfil que otros puedan encontrar. Es opcional: todo lo demás funciona sin cuenta.",
        "Torne suas playlists públicas e tenha um perfil que as pessoas possam encontrar. É opcional: todo o resto funciona sem conta.",
        "Rendez vos playlists publiques et ayez un profil que les autres peuvent trouver. C'est facultatif : tout le reste fonctionne sans compte.",
        "Mach Playlists öffentlich und hab ein Profil, das andere finden können. Freiwillig: Alles andere funktioniert auch ohne."
    }},
    {{"Make private", "Hacer privada", "Tornar privada", "Rendre privée", "Privat machen"}},
    {{"Make public", "Hacer pública", "Tornar pública", "Rendre publique", "Öffentlich machen"}},
    {{"More", "Más", "Mais", "Plus", "Mehr"}},
    {{
        "New here? Create an account",
        "¿Eres nuevo? Crea una cuenta",
        "Novo por aqui? Crie uma conta",
        "Nouveau ici ? Créez un compte",
        "Neu hier? Erstelle ein Konto"
    }},
    {{
        "Nothing public yet.",
        "Todavía no hay nada público.",
        "Nada público ainda.",
        "Rien de public pour l'instant.",
        "Noch nichts öffentlich."
    }},
    {{
        "Open one of your playlists and press “Make public”.",
        "Abre una de tus playlists y pulsa «Hacer pública».",
        "Abra uma das suas playlists e clique em “Tornar pública”.",
        "Ouvrez l'une de vos playlists et appuyez sur « Rendre publique ».",
        "Öffne eine deiner Playlists und drücke auf „Öffentlich machen“."
    }},
    {{"Password", "Contraseña", "Senha", "Mot de passe", "Passwort"}},
    {{
        "Password changed",
        "Contraseña cambiada",
        "Senha alterada",
        "Mot de passe modifié",
        "Passwort geändert"
    }},
    {{"Profile saved", "Perfil guardado", "Perfil salvo", "Profil enregistré", "Profil gespeichert"}},
    {{"Public", "Pública", "Pública", "Publique", "Öffentlich"}},
    {{
        "Public playlist",
        "Playlist pública",
        "Playlist pública",
        "Playlist publique",
        "Öffentliche Playlist"
    }},
    {{
        "Public playlists",
        "Playlists públicas",
        "Playlists públicas",
        "Playlists publiques",
        "Öffentliche Playlists"
    }},
    {{"Vorna account", "Cuenta de Vorna", "Conta Vorna", "Compte Vorna", "Vorna-Konto"}},
    {{
        "Report playlist",
        "Denunciar playlist",
        "Denunciar playlist",
        "Signaler la playlist",
        "Playlist melden"
    }},
    {{"Save a copy", "Guardar una copia", "Salvar uma cópia", "Enregistrer une copie", "Kopie speichern"}},
    {{"Saved a copy:", "Copia guardada:", "Cópia salva:", "Copie enregistrée :", "Kopie gespeichert:"}},
    {{
        "Share playlists and have a public profile. Your library stays on this computer.",
        "Comparte playlists y ten un perfil público. Tu biblioteca se queda en este ordenador.",
        "Compartilhe playlists e tenha um perfil público. Sua biblioteca fica neste computador.",
        "Partagez des playlists et ayez un profil public. Votre bibliothèque reste sur cet ordinateur.",
        "Teile Playlists und hab ein öffentliches Profil. Deine Bibliothek bleibt auf diesem Computer."
    }},
    {{"Sign in", "Iniciar sesión", "Entrar", "Se connecter", "Anmelden"}},
    {{
        "Sign in to Vorna",
        "Inicia sesión en Vorna",
        "Entre no Vorna",
        "Connectez-vous à Vorna",
        "Bei Vorna anmelden"
    }},
    {{"Sign out", "Cerrar sesión", "Sair", "Se déconnecter", "Abmelden"}},
    {{"Signed in as", "Sesión iniciada como", "Conectado como", "Connecté en tant que", "Angemeldet als"}},
    {{"Signed out", "Sesión cerrada", "Você saiu da conta", "Déconnecté", "Abgemeldet"}},
    {{
        "Songs from your computer can't be shared.",
        "Las canciones de tu ordenador no se pueden compartir.",
        "As músicas do seu computador não podem ser compartilhadas.",
        "Les titres de votre ordinateur ne peuvent pas être partagés.",
        "Songs von deinem Computer können nicht geteilt werden."
    }},
    {{
        "Thanks. We'll take a look.",
        "Gracias. Le echaremos un vistazo.",
        "Obrigado. Vamos dar uma olhada.",
        "Merci. Nous allons y jeter un œil.",
        "Danke. Wir sehen es uns an."
    }},
    {{
        "This deletes your account, your public profile and every playlist you made public. Your library on this computer stays. This can't be undone.",
        "Esto elimina tu cuenta, tu perfil público y todas las playlists que hiciste públicas. Tu biblioteca en este ordenador se queda como está. No se puede deshacer.",
        "Isso exclui sua conta, seu perfil público e todas as playlists que você tornou públicas. Sua biblioteca neste computador continua como está. Não é possível desfazer.",
        "Cela supprime votre compte, votre profil public et toutes les playlists que vous avez rendues publiques. Votre bibliothèque sur cet ordinateur est conservée. Cette action est irréversible.",
        "Damit werden dein Konto, dein öffentliches Profil und alle Playlists gelöscht, die du veröffentlicht hast. Deine Bibliothek auf diesem Computer bleibt erhalten. Das lässt sich nicht rückgängig machen."
    }},
    {{"View", "Ver", "Ver", "Voir", "Ansehen"}},
    {{
        "Welcome back.",
        "Hola de nuevo.",
        "Que bom ver você de novo.",
        "Bon retour parmi nous.",
        "Willkommen zurück."
    }},
    {{
        "You'll stay signed in here and be signed out everywhere else.",
        "Seguirás con la sesión iniciada aquí y se cerrará en todos los demás sitios.",
        "Você continuará conectado aqui e será desconectado em todos os outros lugares.",
        "Vous resterez connecté ici et serez déconnecté partout ailleurs.",
        "Hier bleibst du angemeldet, überall sonst wirst du abgemeldet."
    }},
    {{
        "Your account was deleted",
        "Tu cuenta se ha eliminado",
        "Sua conta foi excluída",
        "Votre compte a été supprimé",
        "Dein Konto wurde gelöscht"
    }},
    {{
        "Your library stays on this computer. Only playlists you make public are online.",
        "Tu biblioteca se queda en este ordenador. Solo las playlists que hagas públicas están en internet.",
        "Sua biblioteca fica neste computador. Só as playlists que você tornar públicas ficam online.",
        "Votre bibliothèque reste sur cet ordinateur. Seules les playlists que vous rendez publiques sont en ligne.",
        "Deine Bibliothek bleibt auf diesem Computer. Nur Playlists, die du veröffentlichst, sind online."
    }},
    {{
        "Your playlist is private again",
        "Tu playlist vuelve a ser privada",
        "Sua playlist voltou a ser privada",
        "Votre playlist est de nouveau privée",
        "Deine Playlist ist wieder privat"
    }},
    {{
        "Your playlist is public. Link copied.",
        "Tu playlist es pública. Enlace copiado.",
        "Sua playlist está pública. Link copiado.",
        "Votre playlist est publique. Lien copié.",
        "Deine Playlist ist öffentlich. Link kopiert."
    }},
    {{
        "Your username and the playlists you make public can be seen by anyone.",
        "Cualquiera puede ver tu nombre de usuario y las playlists que hagas públicas.",
        "Qualquer pessoa pode ver seu nome de usuário e as playlists que você tornar públicas.",
        "Tout le monde peut voir votre nom d'utilisateur et les playlists que vous rendez publiques.",
        "Deinen Benutzernamen und die Playlists, die du veröffentlichst, kann jeder sehen."
    }},
    {{
        "songs from your computer aren't shared",
        "las canciones de tu ordenador no se comparten",
        "as músicas do seu computador não são compartilhadas",
        "les titres de votre ordinateur ne sont pas partagés",
        "Songs von deinem Computer werden nicht geteilt"
    }},
    {{"Account", "Cuenta", "Conta", "Compte", "Konto"}},
    {{
        "Password again",
        "Repite la contraseña",
        "Repita a senha",
        "Confirmez le mot de passe",
        "Passwort wiederholen"
    }},
    {{"Current password", "Contraseña actual", "Senha atual", "Mot de passe actuel", "Aktuelles Passwort"}},
    {{"New password", "Nueva contraseña", "Nova senha", "Nouveau mot de passe", "Neues Passwort"}},
    {{"Your password", "Tu contraseña", "Sua senha", "Votre mot de passe", "Dein Passwort"}},
    {{"About you", "Sobre ti", "Sobre você", "À propos de vous", "Über dich"}},
    {{
        "At least 8 characters",
        "Al menos 8 caracteres",
        "Pelo menos 8 caracteres",
        "Au moins 8 caractères",
        "Mindestens 8 Zeichen"
    }},
    {{
        "To make sure it's you",
        "Para confirmar que eres tú",
        "Para confirmar que é você",
        "Pour vérifier que c'est bien vous",
        "Damit wir wissen, dass du es bist"
    }},
    {{
        "Up to 300 characters",
        "Hasta 300 caracteres",
        "Até 300 caracteres",
        "Jusqu'à 300 caractères",
        "Bis zu 300 Zeichen"
    }},
    {{
        "3–20 letters, numbers, _ or .",
        "3–20 letras, números, _ o .",
        "3–20 letras, números, _ ou .",
        "3 à 20 lettres, chiffres, _ ou .",
        "3–20 Buchstaben, Zahlen, _ oder ."
    }},
    {{"Profiles", "Perfiles", "Perfis", "Profils", "Profile"}},
    {{
        "public playlist",
        "playlist pública",
        "playlist pública",
        "playlist publique",
        "öffentliche Playlist"
    }},
    {{
        "public playlists",
        "playlists públicas",
        "playlists públicas",
        "playlists publiques",
        "öffentliche Playlists"
    }},
    {{
        "No public playlists",
        "No hay playlists públicas",
        "Nenhuma playlist pública",
        "Aucune playlist publique",
        "Keine öffentlichen Playlists"
    }},
    {{
        "Enter your username and password.",
        "Escribe tu nombre de usuario y tu contraseña.",
        "Digite seu nome de usuário e sua senha.",
        "Saisissez votre nom d'utilisateur et votre mot de passe.",
        "Gib deinen Benutzernamen und dein Passwort ein."
    }},
    {{
        "Usernames are 3 to 20 characters.",
        "Los nombres de usuario tienen de 3 a 20 caracteres.",
        "Os nomes de usuário têm de 3 a 20 caracteres.",
        "Les noms d'utilisateur comptent de 3 à 20 caractères.",
        "Benutzernamen haben 3 bis 20 Zeichen."
    }},
    {{
        "Usernames can use letters, numbers, _ and . only.",
        "Los nombres de usuario solo pueden tener letras, números, _ y .",
        "Os nomes de usuário só podem ter letras, números, _ e .",
        "Les noms d'utilisateur ne peuvent contenir que des lettres, des chiffres, _ et .",
        "Benutzernamen dürfen nur Buchstaben, Zahlen, _ und . enthalten."
    }},
    {{"Birthday", "Fecha de nacimiento", "Data de nascimento", "Date de naissance", "Geburtstag"}},
    {{"DD/MM/YYYY", "DD/MM/AAAA", "DD/MM/AAAA", "JJ/MM/AAAA", "TT.MM.JJJJ"}},
    {{
        "Enter your birthday.",
        "Escribe tu fecha de nacimiento.",
        "Digite sua data de nascimento.",
        "Saisissez votre date de naissance.",
        "Gib deinen Geburtstag ein."
    }},
    {{
        "You need to be at least 13 to make a Vorna account.",
        "Tienes que tener al menos 13 años para crear una cuenta de Vorna.",
        "Você precisa ter pelo menos 13 anos para criar uma conta Vorna.",
        "Vous devez avoir au moins 13 ans pour créer un compte Vorna.",
        "Du musst mindestens 13 sein, um ein Vorna-Konto zu erstellen."
    }},
    {{
        "Update Vorna to make an account.",
        "Actualiza Vorna para crear una cuenta.",
        "Atualize o Vorna para criar uma conta.",
        "Mettez Vorna à jour pour créer un compte.",
        "Aktualisiere Vorna, um ein Konto zu erstellen."
    }},
    {{
        "Passwords need at least 8 characters.",
        "Las contraseñas necesitan al menos 8 caracteres.",
        "As senhas precisam ter pelo menos 8 caracteres.",
        "Les mots de passe doivent contenir au moins 8 caractères.",
        "Passwörter brauchen mindestens 8 Zeichen."
    }},
    {{
        "The two passwords don't match.",
        "Las dos contraseñas no coinciden.",
        "As duas senhas não coincidem.",
        "Les deux mots de passe ne correspondent pas.",
        "Die beiden Passwörter stimmen nicht überein."
    }},
    {{
        "Enter your password.",
        "Escribe tu contraseña.",
        "Digite sua senha.",
        "Saisissez votre mot de passe.",
        "Gib dein Passwort ein."
    }},
    {{
        "Wrong username or password.",
        "Nombre de usuario o contraseña incorrectos.",
        "Nome de usuário ou senha incorretos.",
        "Nom d'utilisateur ou mot de passe incorrect.",
        "Benutzername oder Passwort falsch."
    }},
    {{
        "That username is taken.",
        "Ese nombre de usuario ya está en uso.",
        "Esse nome de usuário já está em uso.",
        "Ce nom d'utilisateur est déjà pris.",
        "Dieser Benutzername ist schon vergeben."
    }},
    {{
        "Create a free account to share playlists and have a profile. It's optional: your music and library work without one.",
        "Crea una cuenta gratuita para compartir playlists y tener un perfil. Es opcional: tu música y tu biblioteca funcionan sin ella.",
        "Crie uma conta gratuita para compartilhar playlists e ter um perfil. É opcional: suas músicas e sua biblioteca funcionam sem ela.",
        "Créez un compte gratuit pour partager des playlists et avoir un profil. C'est facultatif : votre musique et votre bibliothèque fonctionnent sans compte.",
        "Erstelle ein kostenloses Konto, um Playlists zu teilen und ein Profil zu haben. Freiwillig: Deine Musik und deine Bibliothek funktionieren auch ohne."
    }},
    {{
        "Import a playlist",
        "Importar una playlist",
        "Importar uma playlist",
        "Importer une playlist",
        "Eine Playlist importieren"
    }},
    {{"Cancel", "Cancelar", "Cancelar", "Annuler", "Abbrechen"}},
    {{
        "Bring in a playlist from YouTube, Spotify or SoundCloud.",
        "Trae una playlist de YouTube, Spotify o SoundCloud.",
        "Traga uma playlist do YouTube, do Spotify ou do SoundCloud.",
        "Importez une playlist depuis YouTube, Spotify ou SoundCloud.",
        "Hol dir eine Playlist von YouTube, Spotify oder SoundCloud."
    }},
    {{
        "Paste a link to a playlist or album from YouTube, Spotify or SoundCloud. Vorna finds each song and makes a playlist of it.",
        "Pega el enlace de una playlist o de un álbum de YouTube, Spotify o SoundCloud. Vorna busca cada canción y crea una playlist con ellas.",
        "Cole o link de uma playlist ou de um álbum do YouTube, do Spotify ou do SoundCloud. O Vorna encontra cada música e cria uma playlist com elas.",
        "Collez le lien d'une playlist ou d'un album YouTube, Spotify ou SoundCloud. Vorna trouve chaque titre et en fait une playlist.",
        "Füge den Link einer Playlist oder eines Albums von YouTube, Spotify oder SoundCloud ein. Vorna findet jeden Song und macht daraus eine Playlist."
    }},
    {{
        "Matching songs…",
        "Buscando las canciones…",
        "Procurando as músicas…",
        "Recherche des titres…",
        "Songs werden zugeordnet…"
    }},
    {{"Views", "Reproducciones", "Visualizações", "Vues", "Aufrufe"}},
    {{
        "Views on YouTube",
        "Reproducciones en YouTube",
        "Visualizações no YouTube",
        "Vues sur YouTube",
        "Aufrufe auf YouTube"
    }},
    {{"Good morning", "Buenos días", "Bom dia", "Bonjour", "Guten Morgen"}},
    {{"Good afternoon", "Buenas tardes", "Boa tarde", "Bon après-midi", "Guten Tag"}},
    {{"Good evening", "Buenas noches", "Boa noite", "Bonsoir", "Guten Abend"}},
    {{"Made For", "Hecho para", "Feito para", "Conçu pour", "Gemacht für"}},
    {{"Made for you", "Hecho para ti", "Feito para você", "Conçu pour vous", "Für dich gemacht"}},
    {{"You", "Tú", "Você", "Vous", "Du"}},
    {{"and more", "y más", "e mais", "et d'autres", "und mehr"}},
    {{
        "and similar artists",
        "y artistas similares",
        "e artistas parecidos",
        "et des artistes similaires",
        "und ähnliche Künstler"
    }},
    {{"Liked", "Me gusta", "Curtidas", "Likés", "Lieblinge"}},
    {{"Recent", "Recientes", "Recentes", "Récents", "Verlauf"}},
    {{"Files", "Archivos", "Arquivos", "Fichiers", "Dateien"}},
    {{"New", "Nueva", "Nova", "Nouvelle", "Neu"}},
    {{"Import", "Importar", "Importar", "Importer", "Importieren"}},
    {{
        "Moving background",
        "Fondo en movimiento",
        "Fundo em movimento",
        "Arrière-plan animé",
        "Bewegter Hintergrund"
    }},
    {{
        "In themes with a song-colored background, let it drift slowly while music plays.",
        "En los temas con un fondo del color de la canción, haz que se mueva despacio mientras suena la música.",
        "Nos temas com fundo nas cores da música, faça-o se mover devagar enquanto a música toca.",
        "Dans les thèmes dont l'arrière-plan prend les couleurs du titre, faites-le dériver lentement pendant la lecture.",
        "Lässt den Hintergrund in den Farben des Songs bei passenden Designs langsam treiben, während Musik läuft."
    }},
    {{
        "Reduce motion",
        "Reducir movimiento",
        "Reduzir movimento",
        "Réduire les animations",
        "Bewegung reduzieren"
    }},
    {{
        "Turns off moving backgrounds and menu fades.",
        "Desactiva los fondos en movimiento y los fundidos de los menús.",
        "Desativa os fundos em movimento e os esmaecimentos dos menus.",
        "Désactive les arrière-plans animés et les fondus des menus.",
        "Schaltet bewegte Hintergründe und das Einblenden von Menüs aus."
    }},
    {{"More options", "Más opciones", "Mais opções", "Plus d'options", "Weitere Optionen"}},
    {{
        "More options for",
        "Más opciones para",
        "Mais opções para",
        "Plus d'options pour",
        "Weitere Optionen für"
    }},
    {{"Move to top", "Mover al principio", "Mover para o início", "Déplacer en haut", "Ganz nach oben"}},
    {{"Move up", "Subir", "Mover para cima", "Monter", "Nach oben"}},
    {{"Move down", "Bajar", "Mover para baixo", "Descendre", "Nach unten"}},
    {{"Radio", "Radio", "Rádio", "Radio", "Radio"}},
    {{"{} Radio", "Radio de {}", "Rádio {}", "Radio {}", "{} Radio"}},
    {{"Start radio", "Iniciar radio", "Iniciar rádio", "Lancer la radio", "Radio starten"}},
    {{"Artist radio", "Radio del artista", "Rádio do artista", "Radio de l'artiste", "Künstlerradio"}},
    {{"Top result", "Mejor resultado", "Melhor resultado", "Meilleur résultat", "Top-Ergebnis"}},
    {{"EPs", "EP", "EPs", "EP", "EPs"}},
    {{"Singles", "Sencillos", "Singles", "Singles", "Singles"}},
    {{"Albums", "Álbumes", "Álbuns", "Albums", "Alben"}},
    {{"Songs", "Canciones", "Músicas", "Titres", "Songs"}},
    {{"Artists", "Artistas", "Artistas", "Artistes", "Künstler"}},
    {{"Recent searches", "Búsquedas recientes", "Buscas recentes", "Recherches récentes", "Letzte Suchen"}},
    {{"Searching…", "Buscando…", "Buscando…", "Recherche…", "Suche läuft…"}},
    {{"Clear history", "Borrar historial", "Limpar histórico", "Effacer l'historique", "Verlauf löschen"}},
    {{
        "Space for played songs",
        "Espacio para canciones reproducidas",
        "Espaço para músicas tocadas",
        "Espace pour les titres écoutés",
        "Platz für gehörte Songs"
    }},
    {{
        "Songs you've played are kept for a while, so they start at once next time. The ones you haven't played for longest go first.",
        "Las canciones que has escuchado se guardan un tiempo para que la próxima vez empiecen al instante. Las que llevas más tiempo sin escuchar se borran primero.",
        "As músicas que você ouviu ficam guardadas por um tempo, para começarem na hora da próxima vez. As que você não ouve há mais tempo saem primeiro.",
        "Les titres que vous avez écoutés sont gardés un moment pour démarrer aussitôt la fois suivante. Ceux que vous n'avez pas écoutés depuis le plus longtemps partent en premier.",
        "Gehörte Songs werden eine Weile aufbewahrt, damit sie beim nächsten Mal sofort starten. Die, die du am längsten nicht gehört hast, fallen zuerst weg."
    }},
    {{
        "Space for saved pictures",
        "Espacio para imágenes guardadas",
        "Espaço para imagens salvas",
        "Espace pour les images enregistrées",
        "Platz für gespeicherte Bilder"
    }},
    {{
        "Covers and artist photos are kept so they aren't downloaded again. The oldest go first when this fills up.",
        "Las portadas y las fotos de artistas se guardan para no descargarlas otra vez. Cuando se llena, se borran primero las más antiguas.",
        "Capas e fotos de artistas ficam guardadas para não serem baixadas de novo. Quando o espaço enche, as mais antigas saem primeiro.",
        "Les pochettes et les photos d'artistes sont gardées pour ne pas être retéléchargées. Quand l'espace est plein, les plus anciennes partent en premier.",
        "Cover und Künstlerfotos werden aufbewahrt, damit sie nicht erneut geladen werden. Ist der Platz voll, fallen die ältesten zuerst weg."
    }},
    {{"Performance", "Rendimiento", "Desempenho", "Performances", "Leistung"}},
    {{"Mode", "Modo", "Modo", "Mode", "Modus"}},
    {{
        "Gaming Mode pauses the extras while you play a game (Ctrl+G). Ultra-low resource also drops pictures in lists and redraws less. Music plays exactly the same in every mode.",
        "El modo juego pausa los extras mientras juegas (Ctrl+G). El modo de recursos mínimos además quita las imágenes de las listas y redibuja menos. La música suena exactamente igual en todos los modos.",
        "O modo jogo pausa os extras enquanto você joga (Ctrl+G). O modo de recursos mínimos também tira as imagens das listas e redesenha menos. A música toca exatamente igual em todos os modos.",
        "Le mode jeu met les extras en pause pendant que vous jouez (Ctrl+G). Le mode ressources minimales retire aussi les images des listes et redessine moins souvent. La musique est exactement la même dans tous les modes.",
        "Der Spielmodus pausiert die Extras, während du spielst (Strg+G). Minimale Ressourcen lässt außerdem Bilder in Listen weg und zeichnet seltener neu. Die Musik klingt in jedem Modus genau gleich."
    }},
    {{"Off", "Desactivado", "Desligado", "Désactivé", "Aus"}},
    {{"Gaming Mode", "Modo juego", "Modo jogo", "Mode jeu", "Spielmodus"}},
    {{
        "Ultra-low resource",
        "Recursos mínimos",
        "Recursos mínimos",
        "Ressources minimales",
        "Minimale Ressourcen"
    }},
    {{"Gaming", "Juego", "Jogo", "Jeu", "Spiel"}},
    {{"Ultra-low", "Mínimo", "Mínimo", "Minimal", "Minimal"}},
    {{
        "Paused in this mode (tick one to keep it on):",
        "En pausa en este modo (marca uno para mantenerlo activo):",
        "Pausado neste modo (marque um para mantê-lo ligado):",
        "En pause dans ce mode (cochez-en un pour le garder actif) :",
        "In diesem Modus pausiert (hake eins an, damit es weiterläuft):"
    }},
    {{
        "Paused while it's on (music plays the same):",
        "En pausa mientras está activado (la música suena igual):",
        "Pausado enquanto estiver ligado (a música toca igual):",
        "En pause tant qu'il est activé (la musique reste la même) :",
        "Pausiert, solange er an ist (die Musik läuft gleich):"
    }},
    {{
        "Gaming Mode: pause the extras while you play",
        "Modo juego: pausa los extras mientras juegas",
        "Modo jogo: pause os extras enquanto você joga",
        "Mode jeu : mettez les extras en pause pendant que vous jouez",
        "Spielmodus: Pausiere die Extras, während du spielst"
    }},
    {{
        "Gaming Mode off",
        "Modo juego desactivado",
        "Modo jogo desligado",
        "Mode jeu désactivé",
        "Spielmodus aus"
    }},
    {{
        "Gaming Mode on: extras paused, music unchanged",
        "Modo juego activado: extras en pausa, música igual",
        "Modo jogo ligado: extras pausados, música igual",
        "Mode jeu activé : extras en pause, musique inchangée",
        "Spielmodus an: Extras pausiert, Musik unverändert"
    }},
    {{
        "Ultra-low resource mode on",
        "Modo de recursos mínimos activado",
        "Modo de recursos mínimos ligado",
        "Mode ressources minimales activé",
        "Minimale Ressourcen an"
    }},
    {{
        "Animations and moving backgrounds",
        "Animaciones y fondos en movimiento",
        "Animações e fundos em movimento",
        "Animations et arrière-plans animés",
        "Animationen und bewegte Hintergründe"
    }},
    {{
        "Loading pages ahead",
        "Carga anticipada de páginas",
        "Carregamento antecipado de páginas",
        "Chargement anticipé des pages",
        "Seiten vorab laden"
    }},
    {{
        "Background lookups (view counts, featured artists)",
        "Búsquedas en segundo plano (reproducciones, artistas invitados)",
        "Buscas em segundo plano (visualizações, participações)",
        "Recherches en arrière-plan (nombre de vues, artistes invités)",
        "Abfragen im Hintergrund (Aufrufe, Gastkünstler)"
    }},
    {{
        "Smooth progress bar",
        "Barra de progreso fluida",
        "Barra de progresso suave",
        "Barre de progression fluide",
        "Flüssiger Fortschrittsbalken"
    }},
    {{
        "Covers in song lists and the song-colored background",
        "Portadas en las listas de canciones y fondo del color de la canción",
        "Capas nas listas de músicas e fundo nas cores da música",
        "Pochettes dans les listes de titres et arrière-plan aux couleurs du titre",
        "Cover in Songlisten und Hintergrund in den Farben des Songs"
    }},
    {{"Mini player", "Minirreproductor", "Miniplayer", "Mini-lecteur", "Miniplayer"}},
    {{
        "Mini player (Ctrl+M)",
        "Minirreproductor (Ctrl+M)",
        "Miniplayer (Ctrl+M)",
        "Mini-lecteur (Ctrl+M)",
        "Miniplayer (Strg+M)"
    }},
    {{
        "Show the mini player",
        "Mostrar el minirreproductor",
        "Mostrar o miniplayer",
        "Afficher le mini-lecteur",
        "Miniplayer anzeigen"
    }},
    {{
        "A small window with the song and controls that stays on top of games (Ctrl+M). Drag it anywhere. Over a game it shows in borderless or windowed mode, not exclusive full screen.",
        "Una ventana pequeña con la canción y los controles que se queda por encima de los juegos (Ctrl+M). Arrástrala donde quieras. Sobre un juego se ve en modo sin bordes o en ventana, no en pantalla completa exclusiva.",
        "Uma janela pequena com a música e os controles que fica por cima dos jogos (Ctrl+M). Arraste-a para onde quiser. Sobre um jogo, ela aparece no modo sem bordas ou em janela, não em tela cheia exclusiva.",
        "Une petite fenêtre avec le titre et les commandes qui reste au-dessus des jeux (Ctrl+M). Déplacez-la où vous voulez. Par-dessus un jeu, elle s'affiche en mode fenêtré ou sans bordure, pas en plein écran exclusif.",
        "Ein kleines Fenster mit Song und Steuerung, das über Spielen bleibt (Strg+M). Zieh es, wohin du willst. Über einem Spiel erscheint es im rahmenlosen oder im Fenstermodus, nicht im exklusiven Vollbild."
    }},
    {{
        "Always on top",
        "Siempre visible",
        "Sempre visível",
        "Toujours au premier plan",
        "Immer im Vordergrund"
    }},
    {{
        "Keep it above other windows.",
        "Mantenlo por encima de las demás ventanas.",
        "Mantenha-o acima das outras janelas.",
        "Le garder au-dessus des autres fenêtres.",
        "Über anderen Fenstern halten."
    }},
    {{
        "Close mini player",
        "Cerrar el minirreproductor",
        "Fechar o miniplayer",
        "Fermer le mini-lecteur",
        "Miniplayer schließen"
    }},
    {{"Open Vorna", "Abrir Vorna", "Abrir o Vorna", "Ouvrir Vorna", "Vorna öffnen"}},
    {{"Nothing playing", "No suena nada", "Nada tocando", "Aucune lecture en cours", "Es läuft nichts"}},
    {{"Lyrics (L)", "Letra (L)", "Letra (L)", "Paroles (L)", "Songtext (L)"}},
    {{
        "Center or left-align",
        "Centrar o alinear a la izquierda",
        "Centralizar ou alinhar à esquerda",
        "Centrer ou aligner à gauche",
        "Zentrieren oder links ausrichten"
    }},
    {{"Text size", "Tamaño del texto", "Tamanho do texto", "Taille du texte", "Textgröße"}},
    {{
        "Play a song to see its lyrics here.",
        "Reproduce una canción para ver aquí su letra.",
        "Toque uma música para ver a letra aqui.",
        "Lancez un titre pour voir ses paroles ici.",
        "Spiel einen Song ab, um hier seinen Songtext zu sehen."
    }},
    {{
        "No lyrics for this song yet",
        "Aún no hay letra para esta canción",
        "Ainda não há letra para esta música",
        "Pas encore de paroles pour ce titre",
        "Noch kein Songtext für diesen Song"
    }},
    {{
        "LRCLIB doesn't have them yet.",
        "LRCLIB aún no la tiene.",
        "O LRCLIB ainda não tem.",
        "LRCLIB ne les a pas encore.",
        "LRCLIB hat ihn noch nicht."
    }},
    {{"See them on Genius", "Verla en Genius", "Ver no Genius", "Les voir sur Genius", "Auf Genius ansehen"}},
    {{
        "Couldn't load the lyrics",
        "No se pudo cargar la letra",
        "Não foi possível carregar a letra",
        "Impossible de charger les paroles",
        "Songtext konnte nicht geladen werden"
    }},
    {{"Instrumental", "Instrumental", "Instrumental", "Instrumental", "Instrumental"}},
    {{
        "This song has no lyrics.",
        "Esta canción no tiene letra.",
        "Esta música não tem letra.",
        "Ce titre n'a pas de paroles.",
        "Dieser Song hat keinen Text."
    }},
    {{
        "Lyrics from LRCLIB, a free, open lyrics database.",
        "Letras de LRCLIB, una base de datos de letras libre y abierta.",
        "Letras do LRCLIB, um banco de dados de letras livre e aberto.",
        "Paroles fournies par LRCLIB, une base de paroles libre et ouverte.",
        "Songtexte von LRCLIB, einer freien, offenen Songtext-Datenbank."
    }},
    {{
        "Show the lyric being sung",
        "Mostrar la línea que se está cantando",
        "Mostrar o verso que está sendo cantado",
        "Afficher la ligne chantée",
        "Gesungene Zeile anzeigen"
    }},
    {{
        "For songs with synced lyrics, the mini player shows the current line instead of the artists.",
        "En las canciones con letra sincronizada, el minirreproductor muestra la línea actual en lugar de los artistas.",
        "Nas músicas com letra sincronizada, o miniplayer mostra o verso atual em vez dos artistas.",
        "Pour les titres aux paroles synchronisées, le mini-lecteur affiche la ligne en cours au lieu des artistes.",
        "Bei Songs mit synchronisiertem Text zeigt der Miniplayer die aktuelle Zeile statt der Künstler."
    }},
    {{"Try again", "Reintentar", "Tentar de novo", "Réessayer", "Erneut versuchen"}},
    {{"Lyrics", "Letra", "Letra", "Paroles", "Songtext"}},
    {{
        "Close lyrics (L)",
        "Cerrar la letra (L)",
        "Fechar a letra (L)",
        "Fermer les paroles (L)",
        "Songtext schließen (L)"
    }},
    {{
        "Open the lyrics page",
        "Abrir la página de la letra",
        "Abrir a página da letra",
        "Ouvrir la page des paroles",
        "Songtext-Seite öffnen"
    }},
    {{
        "Vorna closed unexpectedly last time",
        "La última vez Vorna se cerró inesperadamente",
        "Da última vez, o Vorna fechou inesperadamente",
        "Vorna s'est fermé de façon inattendue la dernière fois",
        "Vorna wurde beim letzten Mal unerwartet beendet"
    }},
    {{
        "Sorry about that. A report of what went wrong was saved on your PC. It isn't sent anywhere: if you'd like it fixed, copy it into an issue on GitHub.",
        "Lo sentimos. Se ha guardado en tu PC un informe de lo que falló. No se envía a ningún sitio: si quieres que se arregle, cópialo en una incidencia en GitHub.",
        "Desculpe por isso. Um relatório do que deu errado foi salvo no seu PC. Ele não é enviado a lugar nenhum: se quiser que o problema seja corrigido, copie-o numa issue no GitHub.",
        "Nous en sommes désolés. Un rapport sur ce qui s'est mal passé a été enregistré sur votre PC. Il n'est envoyé nulle part : si vous souhaitez que le problème soit corrigé, copiez-le dans un ticket sur GitHub.",
        "Das tut uns leid. Ein Bericht darüber, was schiefging, wurde auf deinem PC gespeichert. Er wird nirgendwohin gesendet: Wenn du möchtest, dass es behoben wird, kopiere ihn in ein Issue auf GitHub."
    }},
    {{"Copy report", "Copiar informe", "Copiar relatório", "Copier le rapport", "Bericht kopieren"}},
    {{
        "Report on GitHub",
        "Informar en GitHub",
        "Reportar no GitHub",
        "Signaler sur GitHub",
        "Auf GitHub melden"
    }},
    {{"Report copied", "Informe copiado", "Relatório copiado", "Rapport copié", "Bericht kopiert"}},
    {{
        "Restore this backup?",
        "¿Restaurar esta copia de seguridad?",
        "Restaurar este backup?",
        "Restaurer cette sauvegarde ?",
        "Dieses Backup wiederherstellen?"
    }},
    {{
        "It replaces your likes, playlists and history. Your settings stay as they are, and your library as it is now is backed up first.",
        "Sustituye tus me gusta, tus playlists y tu historial. Tus ajustes se quedan como están, y antes se hace una copia de seguridad de tu biblioteca tal como está ahora.",
        "Isso substitui suas curtidas, playlists e histórico. Suas configurações continuam como estão, e antes é feito um backup da sua biblioteca como ela está agora.",
        "Cela remplace vos likes, vos playlists et votre historique. Vos réglages restent tels quels, et votre bibliothèque actuelle est d'abord sauvegardée.",
        "Das ersetzt deine Likes, Playlists und deinen Verlauf. Deine Einstellungen bleiben, wie sie sind, und deine Bibliothek wird vorher so gesichert, wie sie jetzt ist."
    }},
    {{"Restore", "Restaurar", "Restaurar", "Restaurer", "Wiederherstellen"}},
    {{
        "Backup restored",
        "Copia de seguridad restaurada",
        "Backup restaurado",
        "Sauvegarde restaurée",
        "Backup wiederhergestellt"
    }},
    {{
        "Couldn't back up your library first, so nothing was changed",
        "No se pudo hacer antes una copia de seguridad de tu biblioteca, así que no se ha cambiado nada",
        "Não foi possível fazer antes um backup da sua biblioteca, então nada foi alterado",
        "Impossible de sauvegarder d'abord votre bibliothèque, donc rien n'a été modifié",
        "Deine Bibliothek konnte vorher nicht gesichert werden, daher wurde nichts geändert"
    }},
    {{"Your data", "Tus datos", "Seus dados", "Vos données", "Deine Daten"}},
    {{
        "Vorna backs up your likes, playlists and history once a day and keeps the last seven. Backups stay on this PC.",
        "Vorna hace una copia de seguridad de tus me gusta, playlists e historial una vez al día y guarda las siete últimas. Las copias se quedan en este PC.",
        "O Vorna faz backup das suas curtidas, playlists e histórico uma vez por dia e guarda os sete últimos. Os backups ficam neste PC.",
        "Vorna sauvegarde vos likes, vos playlists et votre historique une fois par jour et garde les sept dernières sauvegardes. Elles restent sur ce PC.",
        "Vorna sichert deine Likes, Playlists und deinen Verlauf einmal am Tag und behält die letzten sieben. Backups bleiben auf diesem PC."
    }},
    {{"Back up now", "Hacer copia ahora", "Fazer backup agora", "Sauvegarder maintenant", "Jetzt sichern"}},
    {{"Export…", "Exportar…", "Exportar…", "Exporter…", "Exportieren…"}},
    {{"Import…", "Importar…", "Importar…", "Importer…", "Importieren…"}},
    {{"Open folder", "Abrir carpeta", "Abrir pasta", "Ouvrir le dossier", "Ordner öffnen"}},
    {{
        "Library backed up",
        "Copia de seguridad de la biblioteca creada",
        "Backup da biblioteca feito",
        "Bibliothèque sauvegardée",
        "Bibliothek gesichert"
    }},
    {{
        "Library exported",
        "Biblioteca exportada",
        "Biblioteca exportada",
        "Bibliothèque exportée",
        "Bibliothek exportiert"
    }},
    {{
        "No backups yet. The first one is made today.",
        "Aún no hay copias de seguridad. La primera se hará hoy.",
        "Ainda não há backups. O primeiro será feito hoje.",
        "Pas encore de sauvegarde. La première sera faite aujourd'hui.",
        "Noch keine Backups. Das erste wird heute erstellt."
    }},
    {{"Saved by you", "Guardada por ti", "Salvo por você", "Enregistrée par vous", "Von dir gespeichert"}},
    {{
        "Before a restore",
        "Antes de una restauración",
        "Antes de uma restauração",
        "Avant une restauration",
        "Vor einer Wiederherstellung"
    }},
    {{"Diagnostics", "Diagnóstico", "Diagnóstico", "Diagnostic", "Diagnose"}},
    {{
        "For when something isn't working. Nothing here leaves your PC unless you copy it.",
        "Para cuando algo no funciona. Nada de esto sale de tu PC a menos que lo copies.",
        "Para quando algo não estiver funcionando. Nada daqui sai do seu PC, a menos que você copie.",
        "Pour quand quelque chose ne fonctionne pas. Rien ici ne quitte votre PC, sauf si vous le copiez.",
        "Für den Fall, dass etwas nicht funktioniert. Nichts hiervon verlässt deinen PC, außer du kopierst es."
    }},
    {{
        "Run self-test",
        "Ejecutar autoprueba",
        "Executar autoteste",
        "Lancer l'autotest",
        "Selbsttest starten"
    }},
    {{"Refresh", "Actualizar", "Atualizar", "Actualiser", "Aktualisieren"}},
    {{"About this PC", "Acerca de este PC", "Sobre este PC", "À propos de ce PC", "Über diesen PC"}},
    {{"Checking…", "Comprobando…", "Verificando…", "Vérification…", "Wird geprüft…"}},
    {{"System", "Sistema", "Sistema", "Système", "System"}},
    {{"Graphics", "Gráficos", "Gráficos", "Carte graphique", "Grafik"}},
    {{"Self-test", "Autoprueba", "Autoteste", "Autotest", "Selbsttest"}},
    {{
        "Checks that Vorna can reach the services it uses. It only asks each one for something small.",
        "Comprueba que Vorna puede conectar con los servicios que usa. Solo le pide a cada uno algo pequeño.",
        "Verifica se o Vorna consegue acessar os serviços que usa. Ele só pede algo pequeno a cada um.",
        "Vérifie que Vorna peut joindre les services qu'il utilise. Il ne demande à chacun qu'une petite chose.",
        "Prüft, ob Vorna die Dienste erreicht, die es nutzt. Es fragt bei jedem nur eine Kleinigkeit an."
    }},
    {{
        "Deezer (music info)",
        "Deezer (información musical)",
        "Deezer (informações musicais)",
        "Deezer (infos musicales)",
        "Deezer (Musikinfos)"
    }},
    {{"YouTube (audio)", "YouTube (audio)", "YouTube (áudio)", "YouTube (audio)", "YouTube (Audio)"}},
    {{"LRCLIB (lyrics)", "LRCLIB (letras)", "LRCLIB (letras)", "LRCLIB (paroles)", "LRCLIB (Songtexte)"}},
    {{
        "GitHub (updates)",
        "GitHub (actualizaciones)",
        "GitHub (atualizações)",
        "GitHub (mises à jour)",
        "GitHub (Updates)"
    }},
    {{
        "Not run yet",
        "Aún no se ha ejecutado",
        "Ainda não executado",
        "Pas encore lancé",
        "Noch nicht ausgeführt"
    }},
    {{"Working", "Funciona", "Funcionando", "Fonctionne", "Funktioniert"}},
    {{
        "Newest release:",
        "Última versión:",
        "Versão mais recente:",
        "Dernière version :",
        "Neueste Version:"
    }},
    {{
        "The answer was cut off",
        "La respuesta llegó cortada",
        "A resposta veio cortada",
        "La réponse a été coupée",
        "Die Antwort wurde abgeschnitten"
    }},
    {{
        "It answered, but not with what Vorna expects",
        "Respondió, pero no con lo que Vorna espera",
        "Respondeu, mas não com o que o Vorna espera",
        "Il a répondu, mais pas ce que Vorna attend",
        "Es hat geantwortet, aber nicht mit dem, was Vorna erwartet"
    }},
    {{
        "It answered, but with no songs",
        "Respondió, pero sin canciones",
        "Respondeu, mas sem músicas",
        "Il a répondu, mais sans aucun titre",
        "Es hat geantwortet, aber ohne Songs"
    }},
    {{
        "It answered, but not with lyrics",
        "Respondió, pero no con letras",
        "Respondeu, mas não com letras",
        "Il a répondu, mais pas avec des paroles",
        "Es hat geantwortet, aber nicht mit Songtexten"
    }},
    {{
        "It answered, but without a release",
        "Respondió, pero sin ninguna versión",
        "Respondeu, mas sem nenhuma versão",
        "Il a répondu, mais sans aucune version",
        "Es hat geantwortet, aber ohne Release"
    }},
    {{
        "Downloaded songs",
        "Canciones descargadas",
        "Músicas baixadas",
        "Titres téléchargés",
        "Heruntergeladene Songs"
    }},
    {{
        "Played songs kept",
        "Canciones reproducidas guardadas",
        "Músicas tocadas guardadas",
        "Titres écoutés conservés",
        "Zwischengespeicherte Songs"
    }},
    {{"Album art cache", "Caché de portadas", "Cache de capas", "Cache des pochettes", "Cover-Cache"}},
    {{"Lyrics cache", "Caché de letras", "Cache de letras", "Cache des paroles", "Songtext-Cache"}},
    {{"Other cache", "Otra caché", "Outros caches", "Autre cache", "Sonstiger Cache"}},
    {{"yt-dlp and Deno", "yt-dlp y Deno", "yt-dlp e Deno", "yt-dlp et Deno", "yt-dlp und Deno"}},
    {{
        "Library and settings",
        "Biblioteca y ajustes",
        "Biblioteca e configurações",
        "Bibliothèque et réglages",
        "Bibliothek und Einstellungen"
    }},
    {{"Backups", "Copias de seguridad", "Backups", "Sauvegardes", "Backups"}},
    {{
        "Crash reports",
        "Informes de cierre",
        "Relatórios de falha",
        "Rapports de plantage",
        "Absturzberichte"
    }},
    {{"Total", "Total", "Total", "Total", "Gesamt"}},
    {{
        "Open data folder",
        "Abrir la carpeta de datos",
        "Abrir a pasta de dados",
        "Ouvrir le dossier des données",
        "Datenordner öffnen"
    }},
    {{
        "Clear the cache from Settings › Storage.",
        "Borra la caché en Ajustes › Almacenamiento.",
        "Limpe o cache em Configurações › Armazenamento.",
        "Videz le cache dans Réglages › Stockage.",
        "Cache leeren unter Einstellungen › Speicher."
    }},
    {{
        "Recent problems",
        "Problemas recientes",
        "Problemas recentes",
        "Problèmes récents",
        "Letzte Probleme"
    }},
    {{
        "No problems since Vorna started.",
        "No ha habido problemas desde que se abrió Vorna.",
        "Nenhum problema desde que o Vorna foi aberto.",
        "Aucun problème depuis le démarrage de Vorna.",
        "Keine Probleme seit dem Start von Vorna."
    }},
    {{
        "No crash reports saved.",
        "No hay informes de cierre guardados.",
        "Nenhum relatório de falha salvo.",
        "Aucun rapport de plantage enregistré.",
        "Keine Absturzberichte gespeichert."
    }},
    {{
        "1 crash report saved.",
        "1 informe de cierre guardado.",
        "1 relatório de falha salvo.",
        "1 rapport de plantage enregistré.",
        "1 Absturzbericht gespeichert."
    }},
    {{
        "crash reports saved.",
        "informes de cierre guardados.",
        "relatórios de falha salvos.",
        "rapports de plantage enregistrés.",
        "Absturzberichte gespeichert."
    }},
    {{
        "Being set up or updated right now",
        "Se está instalando o actualizando ahora mismo",
        "Sendo instalado ou atualizado agora",
        "En cours d'installation ou de mise à jour",
        "Wird gerade eingerichtet oder aktualisiert"
    }},
    {{
        "Not installed yet (downloaded the first time you play a song)",
        "Aún no está instalado (se descarga la primera vez que reproduces una canción)",
        "Ainda não instalado (é baixado na primeira vez que você tocar uma música)",
        "Pas encore installé (téléchargé la première fois que vous lancez un titre)",
        "Noch nicht installiert (wird beim ersten Abspielen eines Songs heruntergeladen)"
    }},
    {{
        "Installed, but it doesn't start",
        "Instalado, pero no arranca",
        "Instalado, mas não inicia",
        "Installé, mais ne démarre pas",
        "Installiert, startet aber nicht"
    }},
    {{"Troubleshooting", "Solución de problemas", "Solução de problemas", "Dépannage", "Fehlerbehebung"}},
    {{
        "Versions, storage, a self-test and recent problems, for when something isn't working.",
        "Versiones, almacenamiento, una autoprueba y los problemas recientes, para cuando algo no funciona.",
        "Versões, armazenamento, um autoteste e os problemas recentes, para quando algo não estiver funcionando.",
        "Versions, stockage, un autotest et les problèmes récents, pour quand quelque chose ne fonctionne pas.",
        "Versionen, Speicher, ein Selbsttest und die letzten Probleme, für den Fall, dass etwas nicht funktioniert."
    }},
    {{"Open", "Abrir", "Abrir", "Ouvrir", "Öffnen"}},
    {{"Show fewer", "Mostrar menos", "Mostrar menos", "Afficher moins", "Weniger anzeigen"}},
    {{"is available.", "está disponible.", "está disponível.", "est disponible.", "ist verfügbar."}},
    {{
        "Downloading Vorna",
        "Descargando Vorna",
        "Baixando o Vorna",
        "Téléchargement de Vorna",
        "Vorna wird heruntergeladen"
    }},
    {{
        "Installing the update. Vorna restarts in a moment.",
        "Instalando la actualización. Vorna se reiniciará en un momento.",
        "Instalando a atualização. O Vorna vai reiniciar em instantes.",
        "Installation de la mise à jour. Vorna redémarre dans un instant.",
        "Das Update wird installiert. Vorna startet gleich neu."
    }},
    {{"Not now", "Ahora no", "Agora não", "Pas maintenant", "Nicht jetzt"}},
    {{"Update now", "Actualizar ahora", "Atualizar agora", "Mettre à jour", "Jetzt aktualisieren"}},
    {{"What's new", "Novedades", "Novidades", "Nouveautés", "Neuigkeiten"}},
    {{"Updates", "Actualizaciones", "Atualizações", "Mises à jour", "Updates"}},
    {{
        "Check for updates",
        "Buscar actualizaciones",
        "Verificar atualizações",
        "Rechercher des mises à jour",
        "Nach Updates suchen"
    }},
    {{
        "Each time it opens, Vorna asks GitHub whether there's a newer version. Nothing is installed until you choose Update now, and only if it's signed by Vorna.",
        "Cada vez que se abre, Vorna pregunta a GitHub si hay una versión más nueva. No se instala nada hasta que eliges Actualizar ahora, y solo si está firmada por Vorna.",
        "Sempre que é aberto, o Vorna pergunta ao GitHub se há uma versão mais nova. Nada é instalado até você escolher Atualizar agora, e só se estiver assinado pelo Vorna.",
        "À chaque ouverture, Vorna demande à GitHub s'il existe une version plus récente. Rien n'est installé tant que vous n'avez pas choisi Mettre à jour, et seulement si la version est signée par Vorna.",
        "Bei jedem Start fragt Vorna bei GitHub nach, ob es eine neuere Version gibt. Installiert wird erst, wenn du Jetzt aktualisieren wählst, und nur, wenn sie von Vorna signiert ist."
    }},
    {{
        "Explicit songs",
        "Canciones explícitas",
        "Músicas explícitas",
        "Titres explicites",
        "Explizite Songs"
    }},
    {{
        "Play the uncensored version of a song when there is one. Off: Vorna picks the clean version instead.",
        "Reproduce la versión sin censura de una canción cuando la haya. Desactivado: Vorna elige la versión sin contenido explícito.",
        "Toca a versão sem censura de uma música quando houver. Desligado: o Vorna escolhe a versão sem conteúdo explícito.",
        "Lit la version non censurée d'un titre quand elle existe. Désactivé : Vorna choisit plutôt la version non explicite.",
        "Spielt die unzensierte Version eines Songs, wenn es eine gibt. Aus: Vorna wählt stattdessen die jugendfreie Version."
    }},
    {{
        "You have the newest version.",
        "Tienes la versión más reciente.",
        "Você tem a versão mais recente.",
        "Vous avez la version la plus récente.",
        "Du hast die neueste Version."
    }},
    {{"Installing…", "Instalando…", "Instalando…", "Installation…", "Wird installiert…"}},
    {{
        "Installed version",
        "Versión instalada",
        "Versão instalada",
        "Version installée",
        "Installierte Version"
    }},
    {{"Check now", "Comprobar ahora", "Verificar agora", "Vérifier maintenant", "Jetzt prüfen"}},
    {{
        "Download the installer from the release page",
        "Descarga el instalador desde la página de la versión",
        "Baixe o instalador na página da versão",
        "Téléchargez le programme d'installation depuis la page de la version",
        "Lade das Installationsprogramm von der Release-Seite herunter"
    }},
    {{
        "This update isn't signed, so download it from the release page",
        "Esta actualización no está firmada, así que descárgala desde la página de la versión",
        "Esta atualização não está assinada, então baixe-a na página da versão",
        "Cette mise à jour n'est pas signée : téléchargez-la depuis la page de la version",
        "Dieses Update ist nicht signiert, lade es daher von der Release-Seite herunter"
    }},
    {{
        "This release isn't signed, so Vorna won't install it by itself.",
        "Esta versión no está firmada, así que Vorna no la instalará por su cuenta.",
        "Esta versão não está assinada, então o Vorna não vai instalá-la sozinho.",
        "Cette version n'est pas signée, Vorna ne l'installera donc pas lui-même.",
        "Dieses Release ist nicht signiert, deshalb installiert Vorna es nicht selbst."
    }},
    {{
        "The installer isn't on Vorna's release page, so Vorna won't run it.",
        "El instalador no está en la página de versiones de Vorna, así que Vorna no lo ejecutará.",
        "O instalador não está na página de versões do Vorna, então o Vorna não vai executá-lo.",
        "Le programme d'installation n'est pas sur la page des versions de Vorna, Vorna ne le lancera donc pas.",
        "Das Installationsprogramm ist nicht auf Vornas Release-Seite, deshalb führt Vorna es nicht aus."
    }},
    {{
        "The download was incomplete. Try again.",
        "La descarga quedó incompleta. Inténtalo de nuevo.",
        "O download ficou incompleto. Tente de novo.",
        "Le téléchargement est incomplet. Réessayez.",
        "Der Download war unvollständig. Versuch es noch einmal."
    }},
    {{
        "The download doesn't match the release. It was not installed.",
        "La descarga no coincide con la versión publicada. No se ha instalado.",
        "O download não corresponde à versão publicada. Ele não foi instalado.",
        "Le téléchargement ne correspond pas à la version publiée. Il n'a pas été installé.",
        "Der Download passt nicht zum Release. Er wurde nicht installiert."
    }},
    {{
        "The installer's signature isn't valid. It was not installed.",
        "La firma del instalador no es válida. No se ha instalado.",
        "A assinatura do instalador não é válida. Ele não foi instalado.",
        "La signature du programme d'installation n'est pas valide. Il n'a pas été installé.",
        "Die Signatur des Installationsprogramms ist ungültig. Es wurde nicht installiert."
    }},
    {{
        "Show what you're listening to",
        "Mostrar lo que estás escuchando",
        "Mostrar o que você está ouvindo",
        "Afficher ce que vous écoutez",
        "Zeigen, was du hörst"
    }},
    {{
        "Your Discord profile shows the song, artists and cover while Vorna plays. Vorna talks to the Discord app on this PC, so it needs to be open.",
        "Tu perfil de Discord muestra la canción, los artistas y la portada mientras suena Vorna. Vorna habla con la app de Discord de este PC, así que tiene que estar abierta.",
        "Seu perfil do Discord mostra a música, os artistas e a capa enquanto o Vorna toca. O Vorna se comunica com o app do Discord neste PC, então ele precisa estar aberto.",
        "Votre profil Discord affiche le titre, les artistes et la pochette pendant la lecture dans Vorna. Vorna communique avec l'application Discord de ce PC, elle doit donc être ouverte.",
        "Dein Discord-Profil zeigt Song, Künstler und Cover, während Vorna spielt. Vorna spricht mit der Discord-App auf diesem PC, sie muss also geöffnet sein."
    }},
    {{"Daily", "Diaria", "Diário", "Quotidienne", "Täglich"}},
    {{"liked", "me gusta", "curtidas", "likés", "Lieblingssongs"}},
    {{"Light", "Claro", "Claro", "Clair", "Hell"}},
    {{"Dark", "Oscuro", "Escuro", "Sombre", "Dunkel"}},
    {{"Orbit", "Órbita", "Órbita", "Orbite", "Orbit"}},
    {{"{} Orbit", "Órbita de {}", "Órbita de {}", "Orbite {}", "{} Orbit"}},
    {{"Your Orbits", "Tus órbitas", "Suas órbitas", "Vos orbites", "Deine Orbits"}},
    {{
        "Mixes that circle the artists you play most",
        "Mixes que giran en torno a los artistas que más escuchas",
        "Mixes que giram em torno dos artistas que você mais ouve",
        "Des mix qui gravitent autour des artistes que vous écoutez le plus",
        "Mixe rund um die Künstler, die du am meisten hörst"
    }},
    {{
        "Updated daily",
        "Se actualiza a diario",
        "Atualizado diariamente",
        "Mis à jour chaque jour",
        "Täglich aktualisiert"
    }},
    {{"Jump back in", "Vuelve a escuchar", "Volte a ouvir", "Reprendre l'écoute", "Weiterhören"}},
    {{"Recents", "Recientes", "Recentes", "Récents", "Zuletzt besucht"}},
    {{"Discover", "Descubrir", "Descobrir", "Découvrir", "Entdecken"}},
    {{"Profile", "Perfil", "Perfil", "Profil", "Profil"}},
    {{"Your profile", "Tu perfil", "Seu perfil", "Votre profil", "Dein Profil"}},
    {{"Edit profile", "Editar perfil", "Editar perfil", "Modifier le profil", "Profil bearbeiten"}},
    {{"Member since", "Miembro desde", "Membro desde", "Membre depuis", "Mitglied seit"}},
    {{"playlist", "playlist", "playlist", "playlist", "Playlist"}},
    {{"playlists", "playlists", "playlists", "playlists", "Playlists"}},
    {{"liked songs", "canciones que te gustan", "músicas curtidas", "titres likés", "Lieblingssongs"}},
    {{"songs", "canciones", "músicas", "titres", "Songs"}},
    {{"song", "canción", "música", "titre", "Song"}},
    {{
        "Top artists",
        "Artistas más escuchados",
        "Artistas mais ouvidos",
        "Artistes les plus écoutés",
        "Top-Künstler"
    }},
    {{
        "Only visible to you",
        "Solo lo ves tú",
        "Só você pode ver",
        "Visible uniquement par vous",
        "Nur für dich sichtbar"
    }},
    {{
        "Copy share code",
        "Copiar código para compartir",
        "Copiar código de compartilhamento",
        "Copier le code de partage",
        "Teilen-Code kopieren"
    }},
    {{
        "Recently played",
        "Escuchado recientemente",
        "Ouvido recentemente",
        "Écouté récemment",
        "Kürzlich gehört"
    }},
    {{
        "Other artists named {}",
        "Otros artistas llamados {}",
        "Outros artistas chamados {}",
        "Autres artistes nommés {}",
        "Andere Künstler namens {}"
    }},
    {{
        "Deezer lists these under the same name, but they're probably different artists.",
        "Deezer los muestra con el mismo nombre, pero probablemente sean artistas distintos.",
        "O Deezer lista estes com o mesmo nome, mas provavelmente são artistas diferentes.",
        "Deezer les répertorie sous le même nom, mais ce sont probablement des artistes différents.",
        "Deezer führt sie unter demselben Namen, aber es sind wahrscheinlich verschiedene Künstler."
    }},
    {{"Show", "Mostrar", "Mostrar", "Afficher", "Anzeigen"}},
    {{"Hide", "Ocultar", "Ocultar", "Masquer", "Ausblenden"}},
    {{"Show all", "Mostrar todo", "Mostrar tudo", "Tout afficher", "Alle anzeigen"}},
    {{
        "Welcome to Vorna",
        "Te damos la bienvenida a Vorna",
        "Boas-vindas ao Vorna",
        "Bienvenue dans Vorna",
        "Willkommen bei Vorna"
    }},
    {{
        "Create your profile. It's saved on this computer only: no email or password.",
        "Crea tu perfil. Se guarda solo en este ordenador: sin correo ni contraseña.",
        "Crie seu perfil. Ele fica salvo só neste computador: sem e-mail nem senha.",
        "Créez votre profil. Il est enregistré uniquement sur cet ordinateur : ni e-mail ni mot de passe.",
        "Erstelle dein Profil. Es wird nur auf diesem Computer gespeichert: ohne E-Mail und Passwort."
    }},
    {{"Choose picture", "Elegir imagen", "Escolher imagem", "Choisir une image", "Bild auswählen"}},
    {{"Username", "Nombre de usuario", "Nome de usuário", "Nom d'utilisateur", "Benutzername"}},
    {{
        "What should we call you?",
        "¿Cómo quieres que te llamemos?",
        "Como devemos chamar você?",
        "Comment devons-nous vous appeler ?",
        "Wie sollen wir dich nennen?"
    }},
    {{
        "About you (optional)",
        "Sobre ti (opcional)",
        "Sobre você (opcional)",
        "À propos de vous (facultatif)",
        "Über dich (optional)"
    }},
    {{"Create profile", "Crear perfil", "Criar perfil", "Créer le profil", "Profil erstellen"}},
    {{"Save", "Guardar", "Salvar", "Enregistrer", "Speichern"}},
    {{"Later", "Más tarde", "Mais tarde", "Plus tard", "Später"}},
    {{
        "It only takes a moment: Vorna restarts and your library stays as it is.",
        "Solo tarda un momento: Vorna se reinicia y tu biblioteca se queda como está.",
        "Leva só um instante: o Vorna reinicia e sua biblioteca continua como está.",
        "Cela ne prend qu'un instant : Vorna redémarre et votre bibliothèque reste telle quelle.",
        "Das dauert nur einen Moment: Vorna startet neu und deine Bibliothek bleibt, wie sie ist."
    }},
    {{
        "Pick a name with at least 2 characters.",
        "Elige un nombre de al menos 2 caracteres.",
        "Escolha um nome com pelo menos 2 caracteres.",
        "Choisissez un nom d'au moins 2 caractères.",
        "Wähle einen Namen mit mindestens 2 Zeichen."
    }},
    {{
        "Names can be up to 30 characters.",
        "Los nombres pueden tener hasta 30 caracteres.",
        "Os nomes podem ter até 30 caracteres.",
        "Les noms peuvent compter jusqu'à 30 caractères.",
        "Namen dürfen bis zu 30 Zeichen haben."
    }},
    {{
        "Use letters, numbers, spaces, _ . or -",
        "Usa letras, números, espacios, _ . o -",
        "Use letras, números, espaços, _ . ou -",
        "Utilisez des lettres, des chiffres, des espaces, _ . ou -",
        "Verwende Buchstaben, Zahlen, Leerzeichen, _ . oder -"
    }},
    {{
        "Getting songs…",
        "Cargando canciones…",
        "Buscando músicas…",
        "Récupération des titres…",
        "Songs werden geladen…"
    }},
    {{"Loading…", "Cargando…", "Carregando…", "Chargement…", "Wird geladen…"}},
    {{"Song", "Canción", "Música", "Titre", "Song"}},
    {{"views", "reproducciones", "visualizações", "vues", "Aufrufe"}},
    {{
        "Popular tracks by",
        "Canciones populares de",
        "Músicas populares de",
        "Titres populaires de",
        "Beliebte Songs von"
    }},
    {{
        "Song not found",
        "No se encontró la canción",
        "Música não encontrada",
        "Titre introuvable",
        "Song nicht gefunden"
    }},
    {{
        "Open it again from a list.",
        "Vuelve a abrirla desde una lista.",
        "Abra-a de novo a partir de uma lista.",
        "Rouvrez-le depuis une liste.",
        "Öffne ihn erneut aus einer Liste."
    }},
    {{
        "songs selected",
        "canciones seleccionadas",
        "músicas selecionadas",
        "titres sélectionnés",
        "Songs ausgewählt"
    }},
    {{"Go to song", "Ir a la canción", "Ir para a música", "Aller au titre", "Zum Song"}},
    {{
        "Open themes folder",
        "Abrir la carpeta de temas",
        "Abrir a pasta de temas",
        "Ouvrir le dossier des thèmes",
        "Designs-Ordner öffnen"
    }},
    {{
        "Forgot your password?",
        "¿Has olvidado tu contraseña?",
        "Esqueceu sua senha?",
        "Mot de passe oublié ?",
        "Passwort vergessen?"
    }},
    {{
        "Enter your username or email. We'll email you a 6-digit code to choose a new password.",
        "Escribe tu nombre de usuario o tu correo. Te enviaremos por correo un código de 6 dígitos para elegir una nueva contraseña.",
        "Digite seu nome de usuário ou e-mail. Enviaremos por e-mail um código de 6 dígitos para você escolher uma nova senha.",
        "Saisissez votre nom d'utilisateur ou votre e-mail. Nous vous enverrons par e-mail un code à 6 chiffres pour choisir un nouveau mot de passe.",
        "Gib deinen Benutzernamen oder deine E-Mail-Adresse ein. Wir schicken dir per E-Mail einen 6-stelligen Code, mit dem du ein neues Passwort wählst."
    }},
    {{
        "Choose a new password",
        "Elige una nueva contraseña",
        "Escolha uma nova senha",
        "Choisissez un nouveau mot de passe",
        "Wähle ein neues Passwort"
    }},
    {{
        "Enter the code from the email and a new password. Not in your inbox? Check your spam folder. You'll be signed out on your other computers.",
        "Escribe el código del correo y una nueva contraseña. ¿No está en tu bandeja de entrada? Mira en la carpeta de spam. Se cerrará tu sesión en tus otros ordenadores.",
        "Digite o código do e-mail e uma nova senha. Não está na sua caixa de entrada? Verifique a pasta de spam. Você será desconectado nos seus outros computadores.",
        "Saisissez le code reçu par e-mail et un nouveau mot de passe. Il n'est pas dans votre boîte de réception ? Regardez dans vos spams. Vous serez déconnecté sur vos autres ordinateurs.",
        "Gib den Code aus der E-Mail und ein neues Passwort ein. Nicht im Posteingang? Sieh im Spam-Ordner nach. Auf deinen anderen Computern wirst du abgemeldet."
    }},
    {{
        "Add your email",
        "Añade tu correo",
        "Adicione seu e-mail",
        "Ajoutez votre e-mail",
        "Füge deine E-Mail-Adresse hinzu"
    }},
    {{
        "Your account needs an email address, so you can get back in if you forget your password. It's never shown to anyone.",
        "Tu cuenta necesita una dirección de correo para que puedas volver a entrar si olvidas tu contraseña. Nunca se le muestra a nadie.",
        "Sua conta precisa de um endereço de e-mail para você poder voltar a entrar se esquecer a senha. Ele nunca é mostrado a ninguém.",
        "Votre compte a besoin d'une adresse e-mail pour que vous puissiez récupérer l'accès si vous oubliez votre mot de passe. Elle n'est jamais montrée à personne.",
        "Dein Konto braucht eine E-Mail-Adresse, damit du wieder hineinkommst, wenn du dein Passwort vergisst. Sie wird niemandem angezeigt."
    }},
    {{
        "Change your email",
        "Cambia tu correo",
        "Altere seu e-mail",
        "Changez votre e-mail",
        "Ändere deine E-Mail-Adresse"
    }},
    {{
        "Password reset codes go to this address. It's never shown to anyone.",
        "Los códigos para restablecer la contraseña llegan a esta dirección. Nunca se le muestra a nadie.",
        "Os códigos de redefinição de senha vão para este endereço. Ele nunca é mostrado a ninguém.",
        "Les codes de réinitialisation du mot de passe sont envoyés à cette adresse. Elle n'est jamais montrée à personne.",
        "Codes zum Zurücksetzen des Passworts gehen an diese Adresse. Sie wird niemandem angezeigt."
    }},
    {{
        "Username or email",
        "Nombre de usuario o correo",
        "Nome de usuário ou e-mail",
        "Nom d'utilisateur ou e-mail",
        "Benutzername oder E-Mail"
    }},
    {{
        "Forgot password?",
        "¿Has olvidado la contraseña?",
        "Esqueceu a senha?",
        "Mot de passe oublié ?",
        "Passwort vergessen?"
    }},
    {{"Email", "Correo electrónico", "E-mail", "E-mail", "E-Mail"}},
    {{
        "Only for resetting your password. Never shown.",
        "Solo para restablecer tu contraseña. Nunca se muestra.",
        "Só para redefinir sua senha. Nunca é mostrado.",
        "Uniquement pour réinitialiser votre mot de passe. Jamais affichée.",
        "Nur zum Zurücksetzen deines Passworts. Wird nie angezeigt."
    }},
    {{"Code", "Código", "Código", "Code", "Code"}},
    {{"6 digits", "6 dígitos", "6 dígitos", "6 chiffres", "6 Ziffern"}},
    {{
        "New password again",
        "Repite la nueva contraseña",
        "Repita a nova senha",
        "Confirmez le nouveau mot de passe",
        "Neues Passwort wiederholen"
    }},
    {{
        "Back to sign in",
        "Volver a iniciar sesión",
        "Voltar para o login",
        "Retour à la connexion",
        "Zurück zur Anmeldung"
    }},
    {{
        "Send a new code",
        "Enviar un código nuevo",
        "Enviar um novo código",
        "Envoyer un nouveau code",
        "Neuen Code senden"
    }},
    {{"Send code", "Enviar código", "Enviar código", "Envoyer le code", "Code senden"}},
    {{
        "Set password",
        "Establecer contraseña",
        "Definir senha",
        "Définir le mot de passe",
        "Passwort festlegen"
    }},
    {{
        "Enter your username or email, and your password.",
        "Escribe tu nombre de usuario o tu correo, y tu contraseña.",
        "Digite seu nome de usuário ou e-mail e sua senha.",
        "Saisissez votre nom d'utilisateur ou votre e-mail, et votre mot de passe.",
        "Gib deinen Benutzernamen oder deine E-Mail-Adresse und dein Passwort ein."
    }},
    {{
        "Enter your email address.",
        "Escribe tu dirección de correo.",
        "Digite seu endereço de e-mail.",
        "Saisissez votre adresse e-mail.",
        "Gib deine E-Mail-Adresse ein."
    }},
    {{
        "That email address doesn't look right.",
        "Esa dirección de correo no parece correcta.",
        "Esse endereço de e-mail não parece correto.",
        "Cette adresse e-mail ne semble pas correcte.",
        "Diese E-Mail-Adresse sieht nicht richtig aus."
    }},
    {{
        "Enter your username or email address.",
        "Escribe tu nombre de usuario o tu dirección de correo.",
        "Digite seu nome de usuário ou endereço de e-mail.",
        "Saisissez votre nom d'utilisateur ou votre adresse e-mail.",
        "Gib deinen Benutzernamen oder deine E-Mail-Adresse ein."
    }},
    {{
        "Enter the 6-digit code from the email.",
        "Escribe el código de 6 dígitos del correo.",
        "Digite o código de 6 dígitos do e-mail.",
        "Saisissez le code à 6 chiffres reçu par e-mail.",
        "Gib den 6-stelligen Code aus der E-Mail ein."
    }},
    {{"Email saved", "Correo guardado", "E-mail salvo", "E-mail enregistré", "E-Mail-Adresse gespeichert"}},
    {{
        "None yet. Add one so you can reset your password.",
        "Todavía ninguno. Añade uno para poder restablecer tu contraseña.",
        "Nenhum ainda. Adicione um para poder redefinir sua senha.",
        "Aucune pour l'instant. Ajoutez-en une pour pouvoir réinitialiser votre mot de passe.",
        "Noch keine. Füge eine hinzu, damit du dein Passwort zurücksetzen kannst."
    }},
    {{"Add email", "Añadir correo", "Adicionar e-mail", "Ajouter un e-mail", "E-Mail hinzufügen"}},
    {{"Change email", "Cambiar correo", "Alterar e-mail", "Changer d'e-mail", "E-Mail ändern"}},
    {{
        "If that account has an email address, a code is on its way. Check your spam folder if it doesn't arrive in a minute.",
        "Si esa cuenta tiene una dirección de correo, el código ya va de camino. Mira en la carpeta de spam si no llega en un minuto.",
        "Se essa conta tiver um endereço de e-mail, um código está a caminho. Verifique a pasta de spam se ele não chegar em um minuto.",
        "Si ce compte a une adresse e-mail, un code est en route. Regardez dans vos spams s'il n'arrive pas d'ici une minute.",
        "Wenn dieses Konto eine E-Mail-Adresse hat, ist ein Code unterwegs. Sieh im Spam-Ordner nach, falls er nicht innerhalb einer Minute ankommt."
    }},
    {{
        "That code is wrong.",
        "Ese código no es correcto.",
        "Esse código está errado.",
        "Ce code est incorrect.",
        "Dieser Code ist falsch."
    }},
    {{
        "That code has expired. Ask for a new one.",
        "Ese código ha caducado. Pide uno nuevo.",
        "Esse código expirou. Peça um novo.",
        "Ce code a expiré. Demandez-en un nouveau.",
        "Dieser Code ist abgelaufen. Fordere einen neuen an."
    }},
    {{
        "Too many wrong codes. Ask for a new one.",
        "Demasiados códigos incorrectos. Pide uno nuevo.",
        "Códigos errados demais. Peça um novo.",
        "Trop de codes incorrects. Demandez-en un nouveau.",
        "Zu viele falsche Codes. Fordere einen neuen an."
    }},
    {{
        "That email address is already used by another account.",
        "Esa dirección de correo ya la usa otra cuenta.",
        "Esse endereço de e-mail já é usado por outra conta.",
        "Cette adresse e-mail est déjà utilisée par un autre compte.",
        "Diese E-Mail-Adresse wird schon von einem anderen Konto verwendet."
    }},
    {{
        "Password reset isn't set up on the server yet.",
        "El restablecimiento de contraseña aún no está configurado en el servidor.",
        "A redefinição de senha ainda não está configurada no servidor.",
        "La réinitialisation du mot de passe n'est pas encore configurée sur le serveur.",
        "Das Zurücksetzen von Passwörtern ist auf dem Server noch nicht eingerichtet."
    }},
    {{
        "Enter your email address. It's how you get back in if you forget your password.",
        "Escribe tu dirección de correo. Es la forma de volver a entrar si olvidas tu contraseña.",
        "Digite seu endereço de e-mail. É assim que você volta a entrar se esquecer a senha.",
        "Saisissez votre adresse e-mail. C'est ce qui vous permet de récupérer l'accès si vous oubliez votre mot de passe.",
        "Gib deine E-Mail-Adresse ein. So kommst du wieder hinein, wenn du dein Passwort vergisst."
    }},
    {{
        "Too many codes asked for from here. Please try again later.",
        "Se han pedido demasiados códigos desde aquí. Vuelve a intentarlo más tarde.",
        "Foram pedidos códigos demais daqui. Tente de novo mais tarde.",
        "Trop de codes ont été demandés depuis cet appareil. Veuillez réessayer plus tard.",
        "Von hier wurden zu viele Codes angefordert. Bitte versuch es später noch einmal."
    }},
    {{
        "The email couldn't be sent. Please try again in a few minutes.",
        "No se pudo enviar el correo. Vuelve a intentarlo dentro de unos minutos.",
        "Não foi possível enviar o e-mail. Tente de novo em alguns minutos.",
        "L'e-mail n'a pas pu être envoyé. Veuillez réessayer dans quelques minutes.",
        "Die E-Mail konnte nicht gesendet werden. Bitte versuch es in ein paar Minuten noch einmal."
    }},
    {{
        "That password is wrong.",
        "Esa contraseña no es correcta.",
        "Essa senha está errada.",
        "Ce mot de passe est incorrect.",
        "Dieses Passwort ist falsch."
    }},
    {{
        "Your library file was damaged, so Vorna opened its spare copy. Nothing was lost.",
        "El archivo de tu biblioteca estaba dañado, así que Vorna abrió su copia de reserva. No se ha perdido nada.",
        "O arquivo da sua biblioteca estava danificado, então o Vorna abriu a cópia reserva. Nada foi perdido.",
        "Le fichier de votre bibliothèque était endommagé, Vorna a donc ouvert sa copie de secours. Rien n'a été perdu.",
        "Deine Bibliotheksdatei war beschädigt, deshalb hat Vorna ihre Ersatzkopie geöffnet. Nichts ist verloren gegangen."
    }},
    {{
        "Your library file was damaged and there was no backup to restore. A copy of it was kept in the backups folder.",
        "El archivo de tu biblioteca estaba dañado y no había ninguna copia de seguridad que restaurar. Se ha guardado una copia en la carpeta de copias de seguridad.",
        "O arquivo da sua biblioteca estava danificado e não havia backup para restaurar. Uma cópia dele foi guardada na pasta de backups.",
        "Le fichier de votre bibliothèque était endommagé et aucune sauvegarde n'était disponible. Une copie en a été conservée dans le dossier des sauvegardes.",
        "Deine Bibliotheksdatei war beschädigt und es gab kein Backup zum Wiederherstellen. Eine Kopie davon liegt im Backup-Ordner."
    }},
    {{
        "Looking for the Discord app…",
        "Buscando la app de Discord…",
        "Procurando o app do Discord…",
        "Recherche de l'application Discord…",
        "Discord-App wird gesucht…"
    }},
    {{
        "Connected to Discord. Your status shows the song that's playing.",
        "Conectado a Discord. Tu estado muestra la canción que está sonando.",
        "Conectado ao Discord. Seu status mostra a música que está tocando.",
        "Connecté à Discord. Votre statut affiche le titre en cours de lecture.",
        "Mit Discord verbunden. Dein Status zeigt den Song, der gerade läuft."
    }},
    {{
        "Connected to Discord. Your status shows up when a song plays.",
        "Conectado a Discord. Tu estado aparecerá cuando suene una canción.",
        "Conectado ao Discord. Seu status aparece quando uma música tocar.",
        "Connecté à Discord. Votre statut s'affiche dès qu'un titre est lu.",
        "Mit Discord verbunden. Dein Status erscheint, sobald ein Song läuft."
    }},
    {{
        "Discord isn't open. Open the Discord desktop app; Vorna finds it within 20 seconds. Using Legcord or Vesktop? Turn on Rich Presence (arRPC) in its settings. The Discord website can't show it.",
        "Discord no está abierto. Abre la app de escritorio de Discord; Vorna la encontrará en menos de 20 segundos. ¿Usas Legcord o Vesktop? Activa Rich Presence (arRPC) en sus ajustes. La web de Discord no puede mostrarlo.",
        "O Discord não está aberto. Abra o app do Discord para computador; o Vorna o encontra em até 20 segundos. Você usa Legcord ou Vesktop? Ative o Rich Presence (arRPC) nas configurações dele. O site do Discord não consegue mostrar isso.",
        "Discord n'est pas ouvert. Ouvrez l'application de bureau Discord : Vorna la trouve en moins de 20 secondes. Vous utilisez Legcord ou Vesktop ? Activez Rich Presence (arRPC) dans ses paramètres. Le site web de Discord ne peut pas l'afficher.",
        "Discord ist nicht geöffnet. Öffne die Discord-Desktop-App; Vorna findet sie innerhalb von 20 Sekunden. Du nutzt Legcord oder Vesktop? Schalte in dessen Einstellungen Rich Presence (arRPC) ein. Die Discord-Website kann es nicht anzeigen."
    }},
    {{
        "Windows wouldn't let Vorna reach Discord. This happens when one of them runs as administrator and the other doesn't: open both normally.",
        "Windows no dejó que Vorna conectara con Discord. Pasa cuando uno de los dos se ejecuta como administrador y el otro no: abre los dos de forma normal.",
        "O Windows não deixou o Vorna acessar o Discord. Isso acontece quando um deles é executado como administrador e o outro não: abra os dois normalmente.",
        "Windows n'a pas laissé Vorna joindre Discord. Cela arrive quand l'un des deux est lancé en tant qu'administrateur et pas l'autre : ouvrez-les tous les deux normalement.",
        "Windows hat Vorna nicht zu Discord durchgelassen. Das passiert, wenn eines von beiden als Administrator läuft und das andere nicht: Öffne beide ganz normal."
    }},
    {{
        "Discord didn't accept the status:",
        "Discord no aceptó el estado:",
        "O Discord não aceitou o status:",
        "Discord n'a pas accepté le statut :",
        "Discord hat den Status nicht angenommen:"
    }},
    {{
        "Connected but nothing shows? In Discord, open User Settings → Activity Privacy and turn on “Share my activity”.",
        "¿Conectado pero no se ve nada? En Discord, abre Ajustes de usuario → Privacidad de la actividad y activa «Compartir mi actividad».",
        "Conectado, mas nada aparece? No Discord, abra Configurações de usuário → Privacidade de atividades e ative “Compartilhar minha atividade”.",
        "Connecté, mais rien ne s'affiche ? Dans Discord, ouvrez Paramètres utilisateur → Confidentialité des activités et activez « Partager mon activité ».",
        "Verbunden, aber nichts zu sehen? Öffne in Discord Benutzereinstellungen → Aktivitätseinstellungen und schalte „Meine Aktivität teilen“ ein."
    }},
    {{
        "Open on the website",
        "Abrir en la web",
        "Abrir no site",
        "Ouvrir sur le site web",
        "Auf der Website öffnen"
    }},
    {{
        "Privacy Policy",
        "Política de privacidad",
        "Política de Privacidade",
        "Politique de confidentialité",
        "Datenschutzerklärung"
    }},
    {{"Welcome back", "Hola de nuevo", "Que bom ver você de novo", "Bon retour", "Willkommen zurück"}},
    {{
        "Pick artists you like",
        "Elige artistas que te gusten",
        "Escolha artistas de que você gosta",
        "Choisissez des artistes que vous aimez",
        "Wähle Künstler, die du magst"
    }},
    {{
        "Choose 3 or more. Your home page starts from them, and from artists like them, until what you play takes over.",
        "Elige 3 o más. Tu página de inicio parte de ellos y de artistas parecidos, hasta que lo que escuches tome el relevo.",
        "Escolha 3 ou mais. Sua página inicial parte deles e de artistas parecidos, até que o que você ouve passe a comandar.",
        "Choisissez-en 3 ou plus. Votre page d'accueil part d'eux et d'artistes similaires, jusqu'à ce que vos écoutes prennent le relais.",
        "Wähle 3 oder mehr. Deine Startseite geht von ihnen und ähnlichen Künstlern aus, bis das, was du hörst, übernimmt."
    }},
    {{
        "Search for an artist",
        "Busca un artista",
        "Busque um artista",
        "Rechercher un artiste",
        "Nach einem Künstler suchen"
    }},
    {{
        "None picked yet",
        "Todavía no has elegido ninguno",
        "Nenhum escolhido ainda",
        "Aucun choisi pour l'instant",
        "Noch keiner ausgewählt"
    }},
    {{"picked", "elegidos", "escolhidos", "choisis", "ausgewählt"}},
    {{"Continue", "Continuar", "Continuar", "Continuer", "Weiter"}},
    {{"Pick", "Elige", "Escolha", "Choisissez", "Wähle"}},
    {{"Skip", "Omitir", "Pular", "Passer", "Überspringen"}},
    {{
        "Your home page now starts from your artists",
        "Tu página de inicio ahora parte de tus artistas",
        "Sua página inicial agora parte dos seus artistas",
        "Votre page d'accueil part désormais de vos artistes",
        "Deine Startseite geht jetzt von deinen Künstlern aus"
    }},
    {{
        "Couldn't load artists. Check your connection.",
        "No se pudieron cargar los artistas. Comprueba tu conexión.",
        "Não foi possível carregar os artistas. Verifique sua conexão.",
        "Impossible de charger les artistes. Vérifiez votre connexion.",
        "Künstler konnten nicht geladen werden. Prüfe deine Verbindung."
    }},
    {{"Secret", "Secreto", "Secreto", "Secret", "Geheim"}},
    {{
        "Wobble unlocked! You found a secret theme. It's in Settings → Themes now.",
        "¡Wobble desbloqueado! Has encontrado un tema secreto. Ya está en Ajustes → Temas.",
        "Wobble desbloqueado! Você encontrou um tema secreto. Agora ele está em Configurações → Temas.",
        "Wobble débloqué ! Vous avez trouvé un thème secret. Il est maintenant dans Réglages → Thèmes.",
        "Wobble freigeschaltet! Du hast ein geheimes Design gefunden. Es ist jetzt unter Einstellungen → Designs."
    }},
    {{
        "Warm toffee browns and amber, a centered player and a little runner along the seek bar.",
        "Cálidos marrones tostados y ámbar, el reproductor centrado y un pequeño corredor sobre la barra de progreso.",
        "Tons quentes de caramelo e âmbar, o player centralizado e um pequeno corredor na barra de progresso.",
        "Des bruns caramel et de l'ambre chaleureux, un lecteur centré et un petit coureur sur la barre de lecture.",
        "Warme Karamellbraun- und Bernsteintöne, ein zentrierter Player und ein kleiner Läufer auf der Zeitleiste."
    }},
    // The play queue, local files and downloads.
    {{"Getting ready…", "Preparando…", "Preparando…", "Préparation…", "Wird vorbereitet…"}},
    {{
        "This file was moved or deleted.",
        "Este archivo se movió o se eliminó.",
        "Este arquivo foi movido ou excluído.",
        "Ce fichier a été déplacé ou supprimé.",
        "Diese Datei wurde verschoben oder gelöscht."
    }},
    {{
        "Vorna can't play this kind of file.",
        "Vorna no puede reproducir este tipo de archivo.",
        "O Vorna não consegue tocar este tipo de arquivo.",
        "Vorna ne peut pas lire ce type de fichier.",
        "Vorna kann diese Art von Datei nicht abspielen."
    }},
    {{"Downloading 1 song", "Descargando 1 canción", "Baixando 1 música", "Téléchargement d'1 titre", "1 Song wird heruntergeladen"}},
    {{
        "Downloading {} songs",
        "Descargando {} canciones",
        "Baixando {} músicas",
        "Téléchargement de {} titres",
        "{} Songs werden heruntergeladen"
    }},
    // Start-up safety: library files that can't be read, a damaged file without a kept copy, no display.
    {{
        "Couldn't read your library file ({}). Vorna won't save changes until it can be read.",
        "No se pudo leer el archivo de tu biblioteca ({}). Vorna no guardará cambios hasta que pueda leerlo.",
        "Não foi possível ler o arquivo da sua biblioteca ({}). O Vorna não salvará alterações até conseguir lê-lo.",
        "Impossible de lire le fichier de votre bibliothèque ({}). Vorna n'enregistrera aucune modification tant qu'il ne pourra pas le lire.",
        "Deine Bibliotheksdatei konnte nicht gelesen werden ({}). Vorna speichert keine Änderungen, bis sie lesbar ist."
    }},
    {{
        "Your library file was damaged and there was no backup to restore.",
        "El archivo de tu biblioteca estaba dañado y no había ninguna copia de seguridad que restaurar.",
        "O arquivo da sua biblioteca estava danificado e não havia backup para restaurar.",
        "Le fichier de votre bibliothèque était endommagé et aucune sauvegarde n'était disponible.",
        "Deine Bibliotheksdatei war beschädigt und es gab kein Backup zum Wiederherstellen."
    }},
    {{
        "No display found: Vorna needs a desktop session (X11 or Wayland)",
        "No se encontró ninguna pantalla: Vorna necesita una sesión de escritorio (X11 o Wayland)",
        "Nenhuma tela encontrada: o Vorna precisa de uma sessão de desktop (X11 ou Wayland)",
        "Aucun écran trouvé : Vorna a besoin d'une session de bureau (X11 ou Wayland)",
        "Kein Bildschirm gefunden: Vorna braucht eine Desktop-Sitzung (X11 oder Wayland)"
    }},
    // Stream resolver: loading stages and the failures of YouTube, SoundCloud and the helper tools.
    {{
        "Finding song on YouTube…",
        "Buscando la canción en YouTube…",
        "Procurando a música no YouTube…",
        "Recherche du titre sur YouTube…",
        "Song wird auf YouTube gesucht…"
    }},
    {{
        "Loading audio…",
        "Cargando audio…",
        "Carregando áudio…",
        "Chargement de l'audio…",
        "Audio wird geladen…"
    }},
    {{
        "Loading audio from SoundCloud…",
        "Cargando audio de SoundCloud…",
        "Carregando áudio do SoundCloud…",
        "Chargement de l'audio depuis SoundCloud…",
        "Audio wird von SoundCloud geladen…"
    }},
    {{
        "Switching to SoundCloud",
        "Cambiando a SoundCloud",
        "Mudando para o SoundCloud",
        "Passage à SoundCloud",
        "Wechsel zu SoundCloud"
    }},
    {{
        "Updating YouTube support…",
        "Actualizando la compatibilidad con YouTube…",
        "Atualizando o suporte ao YouTube…",
        "Mise à jour de la prise en charge de YouTube…",
        "YouTube-Unterstützung wird aktualisiert…"
    }},
    {{
        "Playing from SoundCloud",
        "Reproduciendo desde SoundCloud",
        "Tocando do SoundCloud",
        "Lecture depuis SoundCloud",
        "Wiedergabe von SoundCloud"
    }},
    {{
        "Couldn't find this song on YouTube.",
        "No se encontró esta canción en YouTube.",
        "Não foi possível encontrar esta música no YouTube.",
        "Impossible de trouver ce titre sur YouTube.",
        "Dieser Song wurde auf YouTube nicht gefunden."
    }},
    {{
        "YouTube took too long to answer. Try again.",
        "YouTube tardó demasiado en responder. Inténtalo de nuevo.",
        "O YouTube demorou demais para responder. Tente novamente.",
        "YouTube a mis trop de temps à répondre. Réessayez.",
        "YouTube hat zu lange gebraucht. Versuch es noch einmal."
    }},
    {{
        "YouTube wants to check you're not a bot. Try again in a little while.",
        "YouTube quiere comprobar que no eres un bot. Inténtalo de nuevo dentro de un rato.",
        "O YouTube quer confirmar que você não é um robô. Tente novamente daqui a pouco.",
        "YouTube veut vérifier que vous n'êtes pas un robot. Réessayez dans un moment.",
        "YouTube will prüfen, dass du kein Bot bist. Versuch es gleich noch einmal."
    }},
    {{
        "This song isn't available on YouTube where you are.",
        "Esta canción no está disponible en YouTube donde estás.",
        "Esta música não está disponível no YouTube onde você está.",
        "Ce titre n'est pas disponible sur YouTube là où vous êtes.",
        "Dieser Song ist auf YouTube in deiner Region nicht verfügbar."
    }},
    {{
        "YouTube only plays this song for signed-in adults, and no other version of it was found.",
        "YouTube solo reproduce esta canción para adultos con sesión iniciada, y no se encontró otra versión.",
        "O YouTube só toca esta música para adultos conectados, e nenhuma outra versão foi encontrada.",
        "YouTube ne lit ce titre que pour les adultes connectés, et aucune autre version n'a été trouvée.",
        "YouTube spielt diesen Song nur angemeldeten Erwachsenen vor, und keine andere Version wurde gefunden."
    }},
    {{
        "Couldn't reach YouTube. Check your internet connection.",
        "No se pudo conectar con YouTube. Comprueba tu conexión a internet.",
        "Não foi possível acessar o YouTube. Verifique sua conexão com a internet.",
        "Impossible de joindre YouTube. Vérifiez votre connexion internet.",
        "YouTube ist nicht erreichbar. Prüfe deine Internetverbindung."
    }},
    {{
        "YouTube playback failed.",
        "La reproducción de YouTube falló.",
        "A reprodução do YouTube falhou.",
        "La lecture YouTube a échoué.",
        "Die YouTube-Wiedergabe ist fehlgeschlagen."
    }},
    {{
        "That video isn't this song.",
        "Ese video no es esta canción.",
        "Esse vídeo não é esta música.",
        "Cette vidéo n'est pas ce titre.",
        "Dieses Video ist nicht dieser Song."
    }},
    {{
        "YouTube won't release this song's audio yet. Try again in a minute.",
        "YouTube aún no publica el audio de esta canción. Inténtalo de nuevo en un minuto.",
        "O YouTube ainda não liberou o áudio desta música. Tente novamente em um minuto.",
        "YouTube ne diffuse pas encore l'audio de ce titre. Réessayez dans une minute.",
        "YouTube gibt das Audio dieses Songs noch nicht frei. Versuch es in einer Minute noch einmal."
    }},
    {{
        "YouTube didn't give an audio link for this song.",
        "YouTube no dio un enlace de audio para esta canción.",
        "O YouTube não deu um link de áudio para esta música.",
        "YouTube n'a pas fourni de lien audio pour ce titre.",
        "YouTube hat für diesen Song keinen Audio-Link geliefert."
    }},
    {{
        "Couldn't find this song on SoundCloud.",
        "No se encontró esta canción en SoundCloud.",
        "Não foi possível encontrar esta música no SoundCloud.",
        "Impossible de trouver ce titre sur SoundCloud.",
        "Dieser Song wurde auf SoundCloud nicht gefunden."
    }},
    {{
        "This SoundCloud track can't be played right now.",
        "Esta pista de SoundCloud no se puede reproducir ahora.",
        "Esta faixa do SoundCloud não pode ser tocada agora.",
        "Cette piste SoundCloud ne peut pas être lue pour le moment.",
        "Dieser SoundCloud-Track kann gerade nicht abgespielt werden."
    }},
    {{
        "SoundCloud didn't give a file for this track.",
        "SoundCloud no dio un archivo para esta pista.",
        "O SoundCloud não deu um arquivo para esta faixa.",
        "SoundCloud n'a pas fourni de fichier pour cette piste.",
        "SoundCloud hat für diesen Track keine Datei geliefert."
    }},
    {{
        "That SoundCloud track isn't this song.",
        "Esa pista de SoundCloud no es esta canción.",
        "Essa faixa do SoundCloud não é esta música.",
        "Cette piste SoundCloud n'est pas ce titre.",
        "Dieser SoundCloud-Track ist nicht dieser Song."
    }},
    {{
        "SoundCloud has this track in a form Vorna can't play.",
        "SoundCloud tiene esta pista en un formato que Vorna no puede reproducir.",
        "O SoundCloud tem esta faixa num formato que o Vorna não consegue tocar.",
        "SoundCloud propose cette piste dans un format que Vorna ne peut pas lire.",
        "SoundCloud hat diesen Track in einem Format, das Vorna nicht abspielen kann."
    }},
    {{
        "yt-dlp's output was larger than 64 MiB, so Vorna stopped it.",
        "La salida de yt-dlp superó los 64 MiB, así que Vorna lo detuvo.",
        "A saída do yt-dlp passou de 64 MiB, então o Vorna o interrompeu.",
        "La sortie de yt-dlp dépassait 64 Mio, Vorna l'a donc arrêté.",
        "Die Ausgabe von yt-dlp war größer als 64 MiB, deshalb hat Vorna es gestoppt."
    }},
    {{
        "yt-dlp's checksum list is missing this file",
        "A la lista de sumas de verificación de yt-dlp le falta este archivo",
        "A lista de somas de verificação do yt-dlp não tem este arquivo",
        "Ce fichier manque dans la liste des sommes de contrôle de yt-dlp",
        "In der Prüfsummenliste von yt-dlp fehlt diese Datei"
    }},
    {{
        "Deno's checksum file is unreadable",
        "El archivo de suma de verificación de Deno no se puede leer",
        "O arquivo de soma de verificação do Deno está ilegível",
        "Le fichier de somme de contrôle de Deno est illisible",
        "Die Prüfsummendatei von Deno ist nicht lesbar"
    }},
    {{
        "Bad yt-dlp download (unsafe file name)",
        "Descarga de yt-dlp defectuosa (nombre de archivo no seguro)",
        "Download do yt-dlp com problema (nome de arquivo inseguro)",
        "Téléchargement de yt-dlp défectueux (nom de fichier dangereux)",
        "Fehlerhafter yt-dlp-Download (unsicherer Dateiname)"
    }},
    {{
        "Bad yt-dlp download (too large to unpack)",
        "Descarga de yt-dlp defectuosa (demasiado grande para descomprimir)",
        "Download do yt-dlp com problema (grande demais para descompactar)",
        "Téléchargement de yt-dlp défectueux (trop volumineux pour être décompressé)",
        "Fehlerhafter yt-dlp-Download (zu groß zum Entpacken)"
    }},
    {{
        "Bad yt-dlp download (the program is missing from it)",
        "Descarga de yt-dlp defectuosa (le falta el programa)",
        "Download do yt-dlp com problema (o programa não está nele)",
        "Téléchargement de yt-dlp défectueux (le programme en est absent)",
        "Fehlerhafter yt-dlp-Download (das Programm fehlt darin)"
    }},
    {{
        "The yt-dlp download was damaged or tampered with, so Vorna didn't use it. Try again.",
        "La descarga de yt-dlp estaba dañada o manipulada, así que Vorna no la usó. Inténtalo de nuevo.",
        "O download do yt-dlp estava danificado ou adulterado, então o Vorna não o usou. Tente novamente.",
        "Le téléchargement de yt-dlp était endommagé ou falsifié, Vorna ne l'a donc pas utilisé. Réessayez.",
        "Der yt-dlp-Download war beschädigt oder manipuliert, deshalb hat Vorna ihn nicht verwendet. Versuch es noch einmal."
    }},
    {{
        "The Deno download was damaged or tampered with, so Vorna didn't use it. Try again.",
        "La descarga de Deno estaba dañada o manipulada, así que Vorna no la usó. Inténtalo de nuevo.",
        "O download do Deno estava danificado ou adulterado, então o Vorna não o usou. Tente novamente.",
        "Le téléchargement de Deno était endommagé ou falsifié, Vorna ne l'a donc pas utilisé. Réessayez.",
        "Der Deno-Download war beschädigt oder manipuliert, deshalb hat Vorna ihn nicht verwendet. Versuch es noch einmal."
    }},
    // The pages.
    {{
        "Pick a song and your queue will appear here.",
        "Elige una canción y tu cola aparecerá aquí.",
        "Escolha uma música e sua fila aparecerá aqui.",
        "Choisissez un titre et votre file d'attente apparaîtra ici.",
        "Wähle einen Song, dann erscheint hier deine Warteschlange."
    }},
    {{"Something went wrong", "Algo salió mal", "Algo deu errado", "Un problème est survenu", "Etwas ist schiefgelaufen"}},
    {{
        "Tap the heart on any song to save it here.",
        "Toca el corazón de cualquier canción para guardarla aquí.",
        "Toque no coração de qualquer música para salvá-la aqui.",
        "Touchez le cœur d'un titre pour l'enregistrer ici.",
        "Tippe bei einem Song auf das Herz, um ihn hier zu speichern."
    }},
    {{
        "Put music files in your Music folder and they'll show up here.",
        "Pon archivos de música en tu carpeta Música y aparecerán aquí.",
        "Coloque arquivos de música na sua pasta Música e eles aparecerão aqui.",
        "Placez des fichiers audio dans votre dossier Musique et ils apparaîtront ici.",
        "Lege Musikdateien in deinen Musik-Ordner, dann erscheinen sie hier."
    }},
    {{
        "Right-click any song and choose “Add to playlist”.",
        "Haz clic derecho en una canción y elige “Añadir a playlist”.",
        "Clique com o botão direito numa música e escolha “Adicionar à playlist”.",
        "Faites un clic droit sur un titre et choisissez « Ajouter à la playlist ».",
        "Klicke mit der rechten Maustaste auf einen Song und wähle „Zur Playlist hinzufügen“."
    }},
    {{
        "Songs you play will show up here.",
        "Las canciones que reproduzcas aparecerán aquí.",
        "As músicas que você tocar aparecerão aqui.",
        "Les titres que vous écoutez apparaîtront ici.",
        "Songs, die du hörst, erscheinen hier."
    }},
    // Self-update and problem reports.
    {{
        "Couldn't start the update check.",
        "No se pudo iniciar la búsqueda de actualizaciones.",
        "Não foi possível iniciar a verificação de atualizações.",
        "Impossible de lancer la recherche de mises à jour.",
        "Die Suche nach Updates konnte nicht gestartet werden."
    }},
    {{
        "Couldn't start the check.",
        "No se pudo iniciar la comprobación.",
        "Não foi possível iniciar a verificação.",
        "Impossible de lancer la vérification.",
        "Die Prüfung konnte nicht gestartet werden."
    }},
    {{"Sending your report…", "Enviando tu informe…", "Enviando seu relatório…", "Envoi de votre rapport…", "Dein Bericht wird gesendet …"}},
    {{"Report sent. Thank you!", "Informe enviado. ¡Gracias!", "Relatório enviado. Obrigado!", "Rapport envoyé. Merci !", "Bericht gesendet. Danke!"}},
    {{
        "Couldn't send the report:",
        "No se pudo enviar el informe:",
        "Não foi possível enviar o relatório:",
        "Impossible d'envoyer le rapport :",
        "Der Bericht konnte nicht gesendet werden:"
    }},
    // The settings page.
    {{"Couldn't make the copy ({})", "No se pudo hacer la copia ({})", "Não foi possível fazer a cópia ({})", "Impossible de faire la copie ({})", "Die Kopie konnte nicht erstellt werden ({})"}},
    {{"Not a built-in theme", "No es un tema integrado", "Não é um tema integrado", "Ce n'est pas un thème intégré", "Kein integriertes Design"}},
    {{"Couldn't open the file chooser ({})", "No se pudo abrir el selector de archivos ({})", "Não foi possível abrir o seletor de arquivos ({})", "Impossible d'ouvrir le sélecteur de fichiers ({})", "Die Dateiauswahl konnte nicht geöffnet werden ({})"}},
    {{"Couldn't use that folder ({})", "No se pudo usar esa carpeta ({})", "Não foi possível usar essa pasta ({})", "Impossible d'utiliser ce dossier ({})", "Dieser Ordner kann nicht verwendet werden ({})"}},
    {{"Couldn't reach Discord:", "No se pudo conectar con Discord:", "Não foi possível acessar o Discord:", "Impossible de joindre Discord :", "Discord ist nicht erreichbar:"}},
    {{"Vorna backup", "Copia de seguridad de Vorna", "Backup do Vorna", "Sauvegarde Vorna", "Vorna-Sicherung"}},
    {{"First-time setup", "Configuración inicial", "Configuração inicial", "Configuration initiale", "Ersteinrichtung"}},
    {{"Go through the welcome steps again: account, artists, settings and theme.", "Vuelve a pasar por los pasos de bienvenida: cuenta, artistas, ajustes y tema.", "Refaça as etapas de boas-vindas: conta, artistas, configurações e tema.", "Refaites les étapes de bienvenue : compte, artistes, réglages et thème.", "Die Willkommensschritte noch einmal durchgehen: Konto, Künstler, Einstellungen und Design."}},
    {{"Run again", "Volver a empezar", "Executar de novo", "Relancer", "Erneut starten"}},
    {{"Report a problem", "Informar de un problema", "Relatar um problema", "Signaler un problème", "Problem melden"}},
    {{"Tell the Vorna team what went wrong. Only the developer can read it.", "Cuéntale al equipo de Vorna qué salió mal. Solo el desarrollador puede leerlo.", "Conte à equipe do Vorna o que deu errado. Só o desenvolvedor pode ler.", "Dites à l'équipe Vorna ce qui n'a pas marché. Seul le développeur peut le lire.", "Sag dem Vorna-Team, was schiefgelaufen ist. Nur der Entwickler kann es lesen."}},
    {{"Report", "Informar", "Relatar", "Signaler", "Melden"}},
    // The home, search results and charts pages.
    {{"Charts · {}", "Listas · {}", "Paradas · {}", "Classements · {}", "Charts · {}"}},
    {{"The 100 most popular songs right now", "Las 100 canciones más populares ahora mismo", "As 100 músicas mais populares do momento", "Les 100 titres les plus populaires du moment", "Die 100 beliebtesten Songs gerade"}},
    {{"Nothing here yet", "Aún no hay nada aquí", "Nada aqui ainda", "Rien ici pour l'instant", "Hier ist noch nichts"}},
    {{"No chart for this genre right now.", "No hay lista para este género ahora mismo.", "Nenhuma parada para este gênero agora.", "Aucun classement pour ce genre pour le moment.", "Für dieses Genre gibt es gerade keine Charts."}},
    {{"Top songs right now", "Canciones más escuchadas ahora", "Músicas em alta agora", "Titres en tête du moment", "Top-Songs gerade"}},
    {{"Popular albums", "Álbumes populares", "Álbuns populares", "Albums populaires", "Beliebte Alben"}},
    {{"Popular artists", "Artistas populares", "Artistas populares", "Artistes populaires", "Beliebte Künstler"}},
    {{"Popular playlists", "Playlists populares", "Playlists populares", "Playlists populaires", "Beliebte Playlists"}},
    {{"Results for “{}”", "Resultados para “{}”", "Resultados para “{}”", "Résultats pour « {} »", "Ergebnisse für „{}“"}},
    {{"No results", "Sin resultados", "Nenhum resultado", "Aucun résultat", "Keine Ergebnisse"}},
    {{"Try different words or check the spelling.", "Prueba con otras palabras o revisa la ortografía.", "Tente outras palavras ou confira a ortografia.", "Essayez d'autres mots ou vérifiez l'orthographe.", "Versuche andere Wörter oder prüfe die Schreibweise."}},
    {{"More songs", "Más canciones", "Mais músicas", "Plus de titres", "Weitere Songs"}},
    {{"Play {}", "Reproducir {}", "Tocar {}", "Lire {}", "{} abspielen"}},
    // Catalogue pages: artist, song, public playlist and user pages.
    {{"Latest release", "Último lanzamiento", "Último lançamento", "Dernière sortie", "Neueste Veröffentlichung"}},
    {{"Discography", "Discografía", "Discografia", "Discographie", "Diskografie"}},
    {{
        "No popular songs listed for this artist.",
        "No hay canciones populares de este artista.",
        "Nenhuma música popular listada para este artista.",
        "Aucun titre populaire pour cet artiste.",
        "Keine beliebten Songs für diesen Künstler."
    }},
    {{"Jan", "ene", "jan", "janv.", "Jan."}},
    {{"Feb", "feb", "fev", "févr.", "Feb."}},
    {{"Mar", "mar", "mar", "mars", "März"}},
    {{"Apr", "abr", "abr", "avr.", "Apr."}},
    {{"May", "may", "mai", "mai", "Mai"}},
    {{"Jun", "jun", "jun", "juin", "Juni"}},
    {{"Jul", "jul", "jul", "juil.", "Juli"}},
    {{"Aug", "ago", "ago", "août", "Aug."}},
    {{"Sep", "sept", "set", "sept.", "Sept."}},
    {{"Oct", "oct", "out", "oct.", "Okt."}},
    {{"Nov", "nov", "nov", "nov.", "Nov."}},
    {{"Dec", "dic", "dez", "déc.", "Dez."}},
    // Accounts and profiles.
    {{
        "A line about you or your music",
        "Una línea sobre ti o tu música",
        "Uma linha sobre você ou sua música",
        "Une ligne sur vous ou votre musique",
        "Eine Zeile über dich oder deine Musik"
    }},
    {{
        "How you appear on your profile and to friends.",
        "Cómo apareces en tu perfil y ante tus amigos.",
        "Como você aparece no seu perfil e para os amigos.",
        "Comment vous apparaissez sur votre profil et pour vos amis.",
        "So erscheinst du in deinem Profil und bei Freunden."
    }},
    {{
        "Couldn't copy the picture ({})",
        "No se pudo copiar la imagen ({})",
        "Não foi possível copiar a imagem ({})",
        "Impossible de copier l'image ({})",
        "Das Bild konnte nicht kopiert werden ({})"
    }},
    {{
        "Couldn't start the request. Try again.",
        "No se pudo iniciar la solicitud. Inténtalo de nuevo.",
        "Não foi possível iniciar o pedido. Tente novamente.",
        "Impossible de lancer la demande. Réessayez.",
        "Die Anfrage konnte nicht gestartet werden. Versuche es noch einmal."
    }},
    // Dialogs and first run.
    {{
        "Already have an account? Log in",
        "¿Ya tienes una cuenta? Inicia sesión",
        "Já tem uma conta? Entre",
        "Vous avez déjà un compte ? Connectez-vous",
        "Schon ein Konto? Melde dich an"
    }},
    {{
        "Discord status",
        "Estado de Discord",
        "Status do Discord",
        "Statut Discord",
        "Discord-Status"
    }},
    {{
        "Drag to move it, scroll to zoom.",
        "Arrastra para moverla, desplaza para hacer zoom.",
        "Arraste para mover, role para ampliar.",
        "Faites glisser pour la déplacer, défilez pour zoomer.",
        "Ziehen zum Verschieben, scrollen zum Zoomen."
    }},
    {{
        "Finish",
        "Terminar",
        "Concluir",
        "Terminer",
        "Fertig"
    }},
    {{
        "For example: the song stops after a few seconds when I skip quickly",
        "Por ejemplo: la canción se detiene a los pocos segundos cuando salto rápido",
        "Por exemplo: a música para depois de alguns segundos quando pulo rápido",
        "Par exemple : le titre s'arrête après quelques secondes quand je passe vite",
        "Zum Beispiel: Der Song stoppt nach ein paar Sekunden, wenn ich schnell weiterschalte"
    }},
    {{
        "Get started",
        "Empezar",
        "Começar",
        "Commencer",
        "Los geht's"
    }},
    {{
        "Include technical details (versions, graphics card, recent problems)",
        "Incluir detalles técnicos (versiones, tarjeta gráfica, problemas recientes)",
        "Incluir detalhes técnicos (versões, placa de vídeo, problemas recentes)",
        "Inclure les détails techniques (versions, carte graphique, problèmes récents)",
        "Technische Details anhängen (Versionen, Grafikkarte, letzte Probleme)"
    }},
    {{
        "It changes as you click, so try a few.",
        "Cambia al hacer clic, así que prueba varios.",
        "Muda ao clicar, então experimente alguns.",
        "Il change dès que vous cliquez, alors essayez-en plusieurs.",
        "Es ändert sich beim Klicken, probier ruhig ein paar aus."
    }},
    {{
        "Lastly, pick your theme",
        "Por último, elige tu tema",
        "Por fim, escolha seu tema",
        "Enfin, choisissez votre thème",
        "Zum Schluss: Wähle dein Design"
    }},
    {{
        "Let's get you set up. It takes about a minute.",
        "Vamos a prepararlo todo. Tarda un minuto.",
        "Vamos configurar tudo. Leva cerca de um minuto.",
        "Configurons tout ça. Cela prend environ une minute.",
        "Lass uns alles einrichten. Das dauert etwa eine Minute."
    }},
    {{
        "Log in",
        "Iniciar sesión",
        "Entrar",
        "Se connecter",
        "Anmelden"
    }},
    {{
        "Logging in…",
        "Iniciando sesión…",
        "Entrando…",
        "Connexion…",
        "Anmeldung…"
    }},
    {{
        "Make an account",
        "Crear una cuenta",
        "Criar uma conta",
        "Créer un compte",
        "Konto erstellen"
    }},
    {{
        "Making your account…",
        "Creando tu cuenta…",
        "Criando sua conta…",
        "Création de votre compte…",
        "Dein Konto wird erstellt…"
    }},
    {{
        "New here? Make an account",
        "¿Eres nuevo? Crea una cuenta",
        "Novo por aqui? Crie uma conta",
        "Nouveau ici ? Créez un compte",
        "Neu hier? Erstelle ein Konto"
    }},
    {{
        "Now choose your settings",
        "Ahora elige tus ajustes",
        "Agora escolha suas configurações",
        "Choisissez maintenant vos réglages",
        "Wähle jetzt deine Einstellungen"
    }},
    {{
        "Opening the picture…",
        "Abriendo la imagen…",
        "Abrindo a imagem…",
        "Ouverture de l'image…",
        "Bild wird geöffnet…"
    }},
    {{
        "Optional: it gives you a profile, public playlists and your name in the app.",
        "Opcional: te da un perfil, playlists públicas y tu nombre en la app.",
        "Opcional: dá a você um perfil, playlists públicas e seu nome no app.",
        "Facultatif : vous obtenez un profil, des playlists publiques et votre nom dans l'app.",
        "Optional: Du bekommst ein Profil, öffentliche Playlists und deinen Namen in der App."
    }},
    {{
        "Perfect, now pick 3 artists you like",
        "Perfecto, ahora elige 3 artistas que te gusten",
        "Perfeito, agora escolha 3 artistas de que você gosta",
        "Parfait, choisissez maintenant 3 artistes que vous aimez",
        "Perfekt, wähle jetzt 3 Künstler, die du magst"
    }},
    {{
        "Perfect, welcome in",
        "Perfecto, bienvenido",
        "Perfeito, boas-vindas",
        "Parfait, bienvenue",
        "Perfekt, willkommen"
    }},
    {{
        "Pick 3 artists you like",
        "Elige 3 artistas que te gusten",
        "Escolha 3 artistas de que você gosta",
        "Choisissez 3 artistes que vous aimez",
        "Wähle 3 Künstler, die du magst"
    }},
    {{
        "Send",
        "Enviar",
        "Enviar",
        "Envoyer",
        "Senden"
    }},
    {{
        "Send report",
        "Enviar informe",
        "Enviar relatório",
        "Envoyer le rapport",
        "Bericht senden"
    }},
    {{
        "Sending…",
        "Enviando…",
        "Enviando…",
        "Envoi…",
        "Wird gesendet…"
    }},
    {{
        "Sorry about that. A report of what went wrong was saved on your PC. Send it to the Vorna team so it can be fixed: only this report is sent, with your Windows user name blanked out.",
        "Lo sentimos. Se guardó en tu PC un informe de lo que falló. Envíalo al equipo de Vorna para que lo arregle: solo se envía este informe, con tu nombre de usuario de Windows oculto.",
        "Desculpe. Um relatório do que deu errado foi salvo no seu PC. Envie-o para a equipe do Vorna para que seja corrigido: só este relatório é enviado, com seu nome de usuário do Windows apagado.",
        "Désolé. Un rapport de ce qui s'est mal passé a été enregistré sur votre PC. Envoyez-le à l'équipe Vorna pour qu'elle corrige le problème : seul ce rapport est envoyé, avec votre nom d'utilisateur Windows masqué.",
        "Das tut uns leid. Ein Bericht über den Fehler wurde auf deinem PC gespeichert. Schick ihn an das Vorna-Team, damit es behoben wird: Nur dieser Bericht wird gesendet, dein Windows-Benutzername ist geschwärzt."
    }},
    {{
        "Ultra-Gaming Mode",
        "Modo juego ultra",
        "Modo jogo ultra",
        "Mode jeu ultra",
        "Ultra-Spielmodus"
    }},
    {{
        "Use picture",
        "Usar imagen",
        "Usar imagem",
        "Utiliser l'image",
        "Bild verwenden"
    }},
    {{
        "Welcome back. Your playlists and profile come with you.",
        "Hola de nuevo. Tus playlists y tu perfil vienen contigo.",
        "Que bom ver você de novo. Suas playlists e seu perfil vêm junto.",
        "Bon retour. Vos playlists et votre profil vous suivent.",
        "Willkommen zurück. Deine Playlists und dein Profil kommen mit."
    }},
    {{
        "Welcome to Vorna!",
        "¡Te damos la bienvenida a Vorna!",
        "Boas-vindas ao Vorna!",
        "Bienvenue dans Vorna !",
        "Willkommen bei Vorna!"
    }},
    {{
        "What happened, and what were you doing just before? It goes to the Vorna team (only the developer can read it).",
        "¿Qué pasó y qué hacías justo antes? Va al equipo de Vorna (solo el desarrollador puede leerlo).",
        "O que aconteceu e o que você fazia logo antes? Vai para a equipe do Vorna (só o desenvolvedor pode ler).",
        "Que s'est-il passé, et que faisiez-vous juste avant ? Cela part à l'équipe Vorna (seul le développeur peut le lire).",
        "Was ist passiert, und was hast du kurz davor gemacht? Es geht an das Vorna-Team (nur der Entwickler kann es lesen)."
    }},
    {{
        "You can change any of these later in Settings.",
        "Puedes cambiar todo esto luego en Ajustes.",
        "Você pode mudar tudo isso depois nas Configurações.",
        "Vous pourrez modifier tout cela plus tard dans les Réglages.",
        "Du kannst all das später in den Einstellungen ändern."
    }},
    {{
        "Your Windows user name and email addresses are blanked out before it's sent.",
        "Tu nombre de usuario de Windows y las direcciones de correo se ocultan antes de enviarlo.",
        "Seu nome de usuário do Windows e endereços de e-mail são apagados antes do envio.",
        "Votre nom d'utilisateur Windows et les adresses e-mail sont masqués avant l'envoi.",
        "Dein Windows-Benutzername und E-Mail-Adressen werden vor dem Senden geschwärzt."
    }},
    {{
        "Your home page starts from them until what you play takes over.",
        "Tu página de inicio parte de ellos hasta que manda lo que escuchas.",
        "Sua página inicial parte deles até que o que você ouve assuma.",
        "Votre accueil part d'eux jusqu'à ce que vos écoutes prennent le relais.",
        "Deine Startseite beginnt mit ihnen, bis das übernimmt, was du hörst."
    }},
    {{
        "Zoom",
        "Zoom",
        "Zoom",
        "Zoom",
        "Zoomen"
    }},
    {{
        "Crop your picture",
        "Recorta tu imagen",
        "Recorte sua imagem",
        "Recadrez votre image",
        "Bild zuschneiden"
    }},
    {{
        "Crop the cover",
        "Recorta la portada",
        "Recorte a capa",
        "Recadrez la pochette",
        "Cover zuschneiden"
    }},
    {{
        "Usernames are 3–20 letters, numbers or _.",
        "Los nombres de usuario tienen 3–20 letras, números o _.",
        "Nomes de usuário têm 3–20 letras, números ou _.",
        "Les noms d'utilisateur font 3 à 20 lettres, chiffres ou _.",
        "Benutzernamen haben 3–20 Buchstaben, Ziffern oder _."
    }},
    {{
        "The passwords don't match.",
        "Las contraseñas no coinciden.",
        "As senhas não coincidem.",
        "Les mots de passe ne correspondent pas.",
        "Die Passwörter stimmen nicht überein."
    }},
    {{
        "Couldn't reach the accounts server.",
        "No se pudo conectar con el servidor de cuentas.",
        "Não foi possível acessar o servidor de contas.",
        "Impossible de joindre le serveur de comptes.",
        "Der Kontenserver ist nicht erreichbar."
    }},
    {{
        "Pauses Vorna's extras while you play. Your music stays the same.",
        "Pausa los extras de Vorna mientras juegas. Tu música sigue igual.",
        "Pausa os extras do Vorna enquanto você joga. Sua música continua igual.",
        "Met en pause les extras de Vorna pendant que vous jouez. Votre musique reste la même.",
        "Pausiert die Extras von Vorna, während du spielst. Deine Musik bleibt gleich."
    }},
    {{
        "The least Vorna can use: fewer pictures and redraws on top of Gaming Mode.",
        "Lo mínimo que Vorna puede usar: menos imágenes y redibujos además del modo juego.",
        "O mínimo que o Vorna pode usar: menos imagens e redesenhos além do modo jogo.",
        "Le minimum que Vorna peut utiliser : moins d'images et de rafraîchissements en plus du mode jeu.",
        "Das Wenigste, was Vorna braucht: weniger Bilder und Neuzeichnen zusätzlich zum Spielmodus."
    }},
    {{
        "Shows the song you're playing on your Discord profile.",
        "Muestra la canción que escuchas en tu perfil de Discord.",
        "Mostra a música que você está ouvindo no seu perfil do Discord.",
        "Affiche le titre que vous écoutez sur votre profil Discord.",
        "Zeigt den Song, den du hörst, in deinem Discord-Profil."
    }},
    {{
        "Plays the uncensored version of a song when there is one.",
        "Reproduce la versión sin censura de una canción cuando existe.",
        "Toca a versão sem censura de uma música quando houver.",
        "Lit la version non censurée d'un titre quand il y en a une.",
        "Spielt die unzensierte Version eines Songs, wenn es eine gibt."
    }},
    // The window shell's search dropdown and top bar, the lyrics view and the artist picker.
    {{"Remove", "Quitar", "Remover", "Retirer", "Entfernen"}},
    {{
        "Couldn't start the lyrics look-up.",
        "No se pudo iniciar la búsqueda de la letra.",
        "Não foi possível iniciar a busca da letra.",
        "Impossible de lancer la recherche des paroles.",
        "Die Songtext-Suche konnte nicht gestartet werden."
    }},
    {{
        "Couldn't load the lyrics.",
        "No se pudo cargar la letra.",
        "Não foi possível carregar a letra.",
        "Impossible de charger les paroles.",
        "Der Songtext konnte nicht geladen werden."
    }},
    {{"Loading artists…", "Cargando artistas…", "Carregando artistas…", "Chargement des artistes…", "Künstler werden geladen…"}},
    {{"No artists found", "No se encontraron artistas", "Nenhum artista encontrado", "Aucun artiste trouvé", "Keine Künstler gefunden"}},
    {{
        "Try another name or genre.",
        "Prueba con otro nombre o género.",
        "Tente outro nome ou gênero.",
        "Essayez un autre nom ou genre.",
        "Versuche einen anderen Namen oder ein anderes Genre."
    }},
    {{
        "Vorna is already running but isn't answering. Close it (or end it if it is stuck), then start Vorna again.",
        "Vorna ya se está ejecutando, pero no responde. Ciérralo (o finalízalo si está bloqueado) y vuelve a iniciar Vorna.",
        "O Vorna já está em execução, mas não responde. Feche-o (ou encerre-o se estiver travado) e inicie o Vorna novamente.",
        "Vorna est déjà en cours d'exécution mais ne répond pas. Fermez-le (ou arrêtez-le s'il est bloqué), puis relancez Vorna.",
        "Vorna läuft bereits, reagiert aber nicht. Schließe es (oder beende es, wenn es hängt) und starte Vorna dann erneut."
    }},
    {{
        "Vorna is already running with this data folder. Close it, then start Vorna again.",
        "Vorna ya se está ejecutando con esta carpeta de datos. Ciérralo y vuelve a iniciar Vorna.",
        "O Vorna já está em execução com esta pasta de dados. Feche-o e inicie o Vorna novamente.",
        "Vorna est déjà en cours d'exécution avec ce dossier de données. Fermez-le, puis relancez Vorna.",
        "Vorna läuft bereits mit diesem Datenordner. Schließe es und starte Vorna dann erneut."
    }},
}};
// clang-format on

} // namespace vorna
