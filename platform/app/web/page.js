// Runs before the game: the player's files (settings, records) live in the browser's IndexedDB,
// mounted where the game looks for them, and are read back before the game starts.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  ENV.XDG_CONFIG_HOME = '/persist/config';
  ENV.XDG_DATA_HOME = '/persist/data';
  var test = (typeof window !== 'undefined' && window.hordeTest) || {};
  Object.keys(test.files || {}).forEach(function (path) { FS.writeFile(path, test.files[path]); });
  addRunDependency('persist');
  FS.syncfs(true, function (err) {
    if (err) console.warn('horde: saved settings could not be read: ' + err);
    removeRunDependency('persist');
  });
  // The game writes its files through the usual calls; they reach IndexedDB within a second,
  // and at once when the page is hidden or closed.
  var syncing = false, again = false;
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('horde: settings could not be saved: ' + err);
      if (again) { again = false; persist(); }
    });
  }
  Module.persist = persist;
  setInterval(persist, 1000);
  addEventListener('visibilitychange', function () { if (document.hidden) persist(); });
  addEventListener('pagehide', persist);
});
// Keys the browser would act on (scrolling, going back, finding) belong to the game.
addEventListener('keydown', function (e) {
  if ([' ', 'Tab', 'Backspace', 'F9', 'F11', '/', "'"].includes(e.key) || e.key.startsWith('Arrow')) e.preventDefault();
}, { capture: true });
