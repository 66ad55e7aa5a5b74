layout(local_size_x = NIS_THREAD_GROUP_SIZE) in;

void main() {
#if NIS_SCALER
  NVScaler(gl_WorkGroupID.xy, gl_LocalInvocationID.x);
#else
  NVSharpen(gl_WorkGroupID.xy, gl_LocalInvocationID.x);
#endif
}
