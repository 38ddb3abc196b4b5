# Blender's view of a model export: every node that the matching found, at
# every key, against where our own FBX layer puts it; the meshes, skins and
# shape keys of the file, and the shape-key animation.
# Usage: blender --background --factory-startup --python fbx_model_blender.py -- FILE.fbx FILE.joints
import bpy
import sys

fbx, joints = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.fbx(filepath=fbx)
scene = bpy.context.scene
armatures = [o for o in scene.objects if o.type == "ARMATURE"]
meshes = [o for o in scene.objects if o.type == "MESH"]

lines = open(joints).read().split("\n")
keys = int(lines[0].split()[1])
expected = {}
for line in lines[1:]:
    if line:
        k, name, x, y, z = line.split()
        # The file's centimetres, y up, as Blender's metres, z up; key k at frame k + 1.
        expected.setdefault(int(k) + 1, []).append(
            (name, (float(x) / 100, -float(z) / 100, float(y) / 100)))

bones = {}
for arm in armatures:
    for bone in arm.pose.bones:
        bones.setdefault(bone.name, (arm, bone))
empties = {o.name: o for o in scene.objects if o.type == "EMPTY"}

worst, missing = 0.0, set()
for frame in sorted(expected):
    scene.frame_set(frame)
    for name, p in expected[frame]:
        if name in bones:
            arm, bone = bones[name]
            at = arm.matrix_world @ bone.head
        elif name in empties:
            at = empties[name].matrix_world.translation
        else:
            missing.add(name)
            continue
        worst = max(worst, max(abs(at[i] - p[i]) for i in range(3)))

animated = sum(1 for a in armatures if a.animation_data and a.animation_data.action)
print("ARMATURES", len(armatures), "ANIMATED", animated)
print("MISSING", len(missing), " ".join(sorted(missing)))
print("WORST", worst)
for mesh in meshes:
    skinned = any(m.type == "ARMATURE" and m.object for m in mesh.modifiers)
    shapes = mesh.data.shape_keys
    shape_names = [k.name for k in shapes.key_blocks][1:] if shapes else []
    curves = []
    if shapes and shapes.animation_data and shapes.animation_data.action:
        for fc in shapes.animation_data.action.fcurves:
            values = [p.co[1] for p in fc.keyframe_points]
            curves.append("%s:%d:%.6f" % (fc.data_path.split('"')[1], len(values), max(values)))
    print("MESH", mesh.name, len(mesh.data.vertices), "SKINNED" if skinned else "RIGID",
          "SHAPES", ",".join(shape_names) or "-", "ANIMATED", ",".join(curves) or "-")
