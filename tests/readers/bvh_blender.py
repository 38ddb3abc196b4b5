# Imports every BVH file of a folder into Blender and checks what it built:
# the armature's bone count, the animation's frame range, and that each joint
# of each frame lands where the take has it (the name.joints file beside it).
# Run inside Blender: blender --background --factory-startup --python <this> -- <folder>
import builtins
import glob
import os
import sys

import bpy
from io_anim_bvh import import_bvh

# The importer opens its file in mode "rU", which this Python refuses.
import_bvh.open = lambda file, mode="r", *args, **kwargs: builtins.open(
    file, mode.replace("U", ""), *args, **kwargs)

TOLERANCE = 0.1  # centimetres, the file's unit


def expected_bones(name):
    if name.endswith("_body.bvh"):
        return 23
    if "naming1" in name:
        return 53
    return 61


def declared_frames(path):
    with open(path, encoding="ascii") as text:
        lines = text.read().split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("Frames: "))
    motion_lines = [line for line in lines[at + 2:] if line]
    return int(lines[at].split()[1]), len(motion_lines)


def take_positions(path):
    # In Blender the file's Y-up axes become Z-up: the take's (x, y, z) in
    # metres shows as (-100 x, -100 y, 100 z).
    lines = {}
    with open(path, encoding="ascii") as text:
        for row in text:
            line, name, x, y, z = row.split()
            lines.setdefault(int(line), {})[name] = (-100 * float(x), -100 * float(y),
                                                     100 * float(z))
    return lines


def check(path):
    name = os.path.basename(path)
    frames, motion_lines = declared_frames(path)
    if frames != motion_lines:
        return f"{frames} frames declared, {motion_lines} lines"
    before = set(bpy.data.objects)
    bpy.ops.import_anim.bvh(filepath=path)
    armatures = [o for o in bpy.data.objects if o not in before and o.type == "ARMATURE"]
    if len(armatures) != 1:
        return f"{len(armatures)} armatures"
    armature = armatures[0]
    try:
        bones = len(armature.data.bones)
        if bones != expected_bones(name):
            return f"{bones} bones, want {expected_bones(name)}"
        action = armature.animation_data.action if armature.animation_data else None
        if action is None:
            return "no animation"
        first, last = action.frame_range
        if (first, last) != (1.0, float(frames)):
            return f"frames {first:g} to {last:g}, want 1 to {frames}"
        scene = bpy.context.scene
        worst = (0.0, "")
        for line, joints in take_positions(path[:-len(".bvh")] + ".joints").items():
            scene.frame_set(line + 1)
            for joint, want in joints.items():
                bone = armature.pose.bones.get(joint)
                if bone is None:
                    return f"no bone {joint}"
                got = armature.matrix_world @ bone.head
                off = max(abs(g - w) for g, w in zip(got, want))
                if off > worst[0]:
                    worst = (off, f"{joint} in frame {line + 1} is {off:.3f} cm off")
        if worst[0] > TOLERANCE:
            return worst[1]
        return None
    finally:
        action = armature.animation_data.action if armature.animation_data else None
        bpy.data.objects.remove(armature)
        if action is not None:
            bpy.data.actions.remove(action)


def main():
    folder = sys.argv[sys.argv.index("--") + 1]
    files = sorted(glob.glob(os.path.join(folder, "*.bvh")))
    failed = 0
    for path in files:
        problem = check(path)
        if problem is not None:
            print(f"bvh_blender: FAILED {os.path.basename(path)}: {problem}")
            failed += 1
    print(f"bvh_blender: {len(files) - failed} passed, {failed} failed")


main()
