# Builds the skinned rig with face shapes of fbx_model_build_rig.py in
# Blender, animates it (the hips walk and turn, the spine, an arm, a leg and
# a finger bend, the jaw opens) and exports the animation as FBX, as a user's
# file for the import. The take opens in the rest pose, as captures do, and
# is exported standing on that frame: Blender writes the pose of the frame it
# stands on as the file's unanimated pose. Beside it, OUT.joints lists where Blender puts every
# bone's head at every frame: a first line "frames N", then
# "frame bone x y z" in Blender's metres, z up, the figure facing -y.
# Words after OUT.fbx build a twin of the rig (see fbx_model_build_rig.py).
# Usage: blender --background --factory-startup --python fbx_import_blender_take.py -- BUILD_RIG.py OUT.fbx [no-toes]
import math
import sys

import bpy

build_rig, out, *twin = sys.argv[sys.argv.index("--") + 1:]
frames = 40

# The rig script exports the unanimated model; it is built again here.
sys.argv = [sys.argv[0], "--", out + ".model.fbx", *twin]
exec(compile(open(build_rig).read(), build_rig, "exec"), {"__name__": "__main__"})

scene = bpy.context.scene
scene.frame_start, scene.frame_end = 0, frames - 1
scene.render.fps = 30
arm = bpy.data.objects["Armature"]
bpy.context.view_layer.objects.active = arm
bpy.ops.object.mode_set(mode="POSE")
turns = {"Spine": (0.3, 0.0, 0.1), "Spine1": (0.0, 0.2, 0.0), "RightArm": (0.0, 0.5, 0.9),
         "LeftForeArm": (0.7, 0.0, 0.0), "LeftUpLeg": (-0.6, 0.1, 0.0),
         "RightHandIndex1": (0.0, 0.0, 0.8), "Neck": (0.2, 0.0, 0.3)}
for frame in range(frames):
    phase = 2 * math.pi * frame / frames
    rest = 0.0 if frame == 0 else 1.0
    hips = arm.pose.bones["Hips"]
    hips.location = (0.1 * math.sin(phase), 0.03 * frame, 0.05 * rest * math.cos(phase))
    hips.rotation_mode = "XYZ"
    hips.rotation_euler = (0.0, 0.2 * math.sin(phase), 0.05 * frame)
    hips.keyframe_insert("location", frame=frame)
    hips.keyframe_insert("rotation_euler", frame=frame)
    for name, (x, y, z) in turns.items():
        bone = arm.pose.bones[name]
        bone.rotation_mode = "XYZ"
        s = rest * math.sin(phase + len(name))
        bone.rotation_euler = (x * s, y * s, z * s)
        bone.keyframe_insert("rotation_euler", frame=frame)
bpy.ops.object.mode_set(mode="OBJECT")
jaw = bpy.data.objects["Face"].data.shape_keys.key_blocks["jawOpen"]
for frame in range(frames):
    jaw.value = frame / (frames - 1)
    jaw.keyframe_insert("value", frame=frame)

scene.frame_set(0)
bpy.ops.export_scene.fbx(filepath=out, bake_anim=True, bake_anim_use_all_actions=False,
                         bake_anim_use_nla_strips=False, bake_anim_simplify_factor=0.0)
with open(out.rsplit(".", 1)[0] + ".joints", "w") as joints:
    joints.write("frames %d\n" % frames)
    for frame in range(frames):
        scene.frame_set(frame)
        for bone in arm.pose.bones:
            p = arm.matrix_world @ bone.head
            joints.write("%d %s %.9f %.9f %.9f\n" % (frame, bone.name, p.x, p.y, p.z))
print("TAKE", out)
