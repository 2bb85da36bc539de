#!/usr/bin/env node
// Runs the web build of the reader in Node, with the real file system: the same .wasm the
// page loads, so its headless shots can be set beside the desktop reader's.
//   node vkmag-node.js --headless --script run.txt --dir magazine/
// Paths mean what they mean in the shell: every top-level folder of the machine is mounted
// at its own name and the reader starts in the current folder. A symbolic link leads where
// it leads in the shell too: its target is resolved by Node, as a path of the machine.
"use strict";
const fs = require("fs");
const path = require("path");

const here = __dirname;
const createVkmag = require(path.join(here, "vkmag.js"));

createVkmag({
  wasmBinary: fs.readFileSync(path.join(here, "vkmag.wasm")),
  noInitialRun: true,
  print: (text) => process.stdout.write(text + "\n"),
  printErr: (text) => process.stderr.write(text + "\n"),
  onExit: (status) => process.exit(status),
}).then((reader) => {
  const FS = reader.FS;
  // The mounted file system would read a link's target relative to the mount's root, which
  // only a link in that root survives; every folder is mounted at its own path, so the
  // absolute target is the right one.
  reader.NODEFS.node_ops.readlink = (node) => {
    const at = reader.NODEFS.realPath(node);
    try {
      return path.resolve(path.dirname(at), fs.readlinkSync(at));
    } catch (e) {
      throw new FS.ErrnoError(reader.NODEFS.convertNodeCode(e));
    }
  };
  for (const name of fs.readdirSync("/")) {
    if (["dev", "proc", "sys"].includes(name)) continue;
    let stat;
    try {
      stat = fs.statSync("/" + name);
    } catch (e) {
      continue;
    }
    if (!stat.isDirectory()) continue;
    try {
      FS.mkdir("/" + name);
    } catch (e) {
      // the reader's own file system has it already (/tmp, /home): mounted over
    }
    FS.mount(reader.NODEFS, { root: "/" + name }, "/" + name);
  }
  FS.chdir(process.cwd());
  const status = reader.callMain(process.argv.slice(2));
  process.exit(typeof status === "number" ? status : 0);
});
