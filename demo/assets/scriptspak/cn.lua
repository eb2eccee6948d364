-- Interface texts of the demo.
LanguageTable = {
    GAME_NAME = "Velmora Demo",
    GOODBYE = "See you soon",
}
