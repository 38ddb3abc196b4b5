// three.js's FBXLoader, in plain node, on one FBX file of the exports: plays
// the file's animation and measures, at every key that NAME.joints lists,
// how far each listed node's world position lies from where the joints file
// puts it; counts every value of the loaded scene and of its animation that
// reads as no number; and shows the loader's warnings.
// Node has no DOM, so textures are never decoded: a stub stands in for the
// texture loader.
// Usage: node fbx_threejs.mjs NPM_FOLDER FILE.fbx FILE.joints
// Prints "WARN <text>" per warning, then "KEYS <n>", "NAN <n>" and
// "WORST <centimetres> (<node> at key <k>)"; a file that cannot be loaded prints "ERROR <text>".
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";

const [npm, fbxPath, jointsPath] = process.argv.slice(2);
const three = join(npm, "node_modules", "three");
const THREE = await import(pathToFileURL(join(three, "build", "three.module.js")).href);
const { FBXLoader } = await import(
  pathToFileURL(join(three, "examples", "jsm", "loaders", "FBXLoader.js")).href
);

THREE.TextureLoader.prototype.load = function () {
  return new THREE.Texture();
};
const warnings = [];
console.warn = (...args) => warnings.push(args.join(" "));

// "frames N" or "keys N", then "key node x y z" in the file's own axes and units.
function readJoints(path) {
  const lines = readFileSync(path, "ascii").split("\n").filter((l) => l.length > 0);
  const byKey = new Map();
  for (const line of lines.slice(1)) {
    const [key, name, x, y, z] = line.split(" ");
    if (!byKey.has(Number(key))) byKey.set(Number(key), []);
    byKey.get(Number(key)).push([name, new THREE.Vector3(Number(x), Number(y), Number(z))]);
  }
  return byKey;
}

function countNaN(scene, clips) {
  let nan = 0;
  const count = (values) => {
    for (const v of values) if (Number.isNaN(v)) nan += 1;
  };
  scene.traverse((o) => {
    count(o.position.toArray());
    count(o.quaternion.toArray());
    count(o.scale.toArray());
    count(o.matrixWorld.elements);
  });
  for (const clip of clips) {
    for (const track of clip.tracks) {
      count(track.times);
      count(track.values);
    }
  }
  return nan;
}

function main() {
  let scene;
  try {
    const bytes = readFileSync(fbxPath);
    const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    scene = new FBXLoader().parse(buffer, dirname(fbxPath) + "/");
  } catch (error) {
    console.log("ERROR " + String(error).split("\n")[0]);
    return;
  }
  scene.updateMatrixWorld(true);
  for (const w of warnings) console.log("WARN " + w);
  const clips = scene.animations || [];
  const expected = readJoints(jointsPath);
  // Every keyed node carries a key at every key time; the Hips' track tells them.
  const hipsTrack = clips.length > 0
    ? clips[0].tracks.find((t) => /Hips\.(position|quaternion)$/.test(t.name))
    : undefined;
  const times = hipsTrack ? hipsTrack.times : [];
  console.log("KEYS " + times.length);
  const mixer = new THREE.AnimationMixer(scene);
  if (clips.length > 0) {
    // Played once and held at its end: a looping action shows its first
    // frame again at the last key's time.
    const action = mixer.clipAction(clips[0]);
    action.setLoop(THREE.LoopOnce, 1);
    action.clampWhenFinished = true;
    action.play();
  }
  let worst = 0;
  let where = "";
  const at = new THREE.Vector3();
  for (const [key, joints] of expected) {
    if (key >= times.length) {
      worst = Infinity;
      continue;
    }
    mixer.setTime(times[key]);
    scene.updateMatrixWorld(true);
    for (const [name, want] of joints) {
      const node = scene.getObjectByName(name);
      if (node === undefined) {
        console.log("MISSING " + name);
        worst = Infinity;
        continue;
      }
      node.getWorldPosition(at);
      if (at.distanceTo(want) > worst) {
        worst = at.distanceTo(want);
        where = ` (${name} at key ${key})`;
      }
    }
  }
  console.log("NAN " + countNaN(scene, clips));
  console.log("WORST " + worst + where);
}

main();
