// Functions of emscripten's own library that SDL's web audio calls from its inline script,
// where the linker cannot see them: named here as the dependencies of one that the host
// calls, so they are kept.
mergeInto(LibraryManager.library, {
  vkmag_keep_sdl_audio_support__deps: ["$autoResumeAudioContext", "$dynCall"],
  vkmag_keep_sdl_audio_support: function() {},
});
