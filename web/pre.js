// The page's side of the game's platform, run before the game starts: the game server is the
// page's own origin, and the user data folder lives in the browser's IndexedDB, read in before
// the game starts and written back after each change.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['XIANGQI_SERVER_URL'] = location.origin;
  ENV['XIANGQI_DATA_DIR'] = '/data';
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('xq-user-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('user data: cannot read the saved data: ' + err);
    watchUserData();
    removeRunDependency('xq-user-data');
  });
});

// Every write, move or removal under /data is followed by a write-back, one at a time: the
// changes of one frame go together, and one made during a write-back starts another after it.
function watchUserData() {
  var writing = false, again = false;
  function writeBack() {
    if (writing) { again = true; return; }
    writing = true;
    setTimeout(function () {
      FS.syncfs(false, function (err) {
        if (err) console.error('user data: cannot save: ' + err);
        writing = false;
        if (again) { again = false; writeBack(); }
      });
    }, 0);
  }
  function changed(path) { if (String(path).indexOf('/data/') === 0) writeBack(); }
  // Every change of a file goes through one of these (the system calls look them up on FS at
  // each call), so each is followed by a write-back.
  ['write', 'truncate', 'ftruncate', 'rename', 'unlink', 'rmdir', 'mkdir'].forEach(function (name) {
    var op = FS[name];
    FS[name] = function (target) {
      var result = op.apply(this, arguments);
      changed(typeof target === 'string' ? target : target && target.path);
      if (name === 'rename') changed(arguments[1]);
      return result;
    };
  });
}
